/*
 * Keeps an x and a y phase for each point of a 14 by 11 grid, all advancing at the same rate, and
 * refreshes a screen copy on each update; render either lays a flat veil or draws the copy back
 * through the grid, each point moved by the sine of its phases.
 */
#include "render/lenseffect_wavy.h"

#include <GL/glew.h>

#include <cmath>

#include "render/screen_geometry.h"

namespace {

constexpr double two_pi = 2 * M_PI;

}  // namespace

void lenseffect_wavy::lua_init(lua_State*) {
    grid_columns = 13;
    grid_rows = 10;
    rn.seed(25);
    // One phase pair per grid corner, (columns + 1) by (rows + 1), indexed row by row as in
    // render_wobble.
    phases.assign((grid_columns + 1) * (grid_rows + 1), vecco<double, 3>(0, 0, 0));
    for (vecco<double, 3>& phase : phases) {
        const double u = rn.get();
        const double v = rn.get();
        phase = vecco<double, 3>(two_pi * v, two_pi * u, 0);
    }
    capture = mkref(new screentexture);
}

void lenseffect_wavy::update(double dt) {
    // The copy is sized to the screen's view on every update, before render draws it.
    if (capture) capture->update(screen.view_w, screen.view_h);
    for (vecco<double, 3>& phase : phases) {
        phase[0] = std::fmod(phase[0] + wobble_rate * dt, two_pi);
        phase[1] = std::fmod(phase[1] + wobble_rate * dt, two_pi);
    }
}

void lenseffect_wavy::render(const lens_view& view) {
    if (!capture || view.w <= 0 || view.h <= 0) return;
    lenseffect_begin_view(view);
    // The overlay covers whatever the scene left nearer than the lens.
    glDisable(GL_DEPTH_TEST);
    if (!view.shadows)
        render_veil(view);
    else if (capture->tex)  // not before the first update has sized the copy
        render_wobble(view);
    lenseffect_end_view();
}

void lenseffect_wavy::render_veil(const lens_view& view) {
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // GL_SRC_ALPHA with GL_DST_COLOR adds the veil colour times its alpha to the scene multiplied
    // by itself, tinting and reshaping its brightness.
    glBlendFunc(GL_SRC_ALPHA, GL_DST_COLOR);
    glColor4f(0.65f, 0.65f, 0.95f, 0.35f);
    glBegin(GL_QUADS);
    lenseffect_view_quad(view);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
}

void lenseffect_wavy::render_wobble(const lens_view& view) {
    // The viewport puts the view's corner past the bars, where the copy must start too.
    capture->capture(screen.offset_x, screen.offset_y);
    capture->begin(view.w, view.h);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glColor4f(1, 1, 1, 0.75f);
    const double tx = double(view.w) / grid_columns;
    const double ty = double(view.h) / grid_rows;
    // Example: a 1300-pixel-wide view gives tx 100 but dx (1300 + 48) / 13, about 103.7, so the
    // grid reaches 24 pixels past each edge and shows the copy enlarged.
    const double dx = (view.w + 2 * overhang_pixels) / grid_columns;
    const double dy = (view.h + 2 * overhang_pixels) / grid_rows;
    auto vertex = [&](int c, int r) {
        const vecco<double, 3>& phase = phases[r * (grid_columns + 1) + c];
        glTexCoord2d(c * tx, r * ty);
        glVertex3d(-overhang_pixels + c * dx + wobble_pixels * std::sin(phase[0]),
                   -overhang_pixels + r * dy + wobble_pixels * std::sin(phase[1]), -0.5);
    };
    for (int r = 0; r < grid_rows; ++r) {
        glBegin(GL_QUAD_STRIP);
        for (int c = 0; c <= grid_columns; ++c) {
            vertex(c, r);
            vertex(c, r + 1);
        }
        glEnd();
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    capture->end();
}
