/*
 * Moves a progress value between 0 and full_progress and draws, from it, nested square rings and a
 * veil in view pixels. lua_init picks the start end by direction, update moves toward the other
 * end, and is_finished tests for that end.
 */
#include "render/trans_warp.h"

#include <GL/glew.h>

#include <algorithm>

#include "render/rstate.h"
#include "render/view_pixels.h"
#include "util/luahelp.h"

void trans_warp::lua_init(lua_State* L) {
    direction = luahelp_table_getboolean(L, "direction", false);
    progress = direction ? full_progress : 0;
}

void trans_warp::update(double dt) {
    // Closing subtracts 2*dt, so from 1.5 it reaches 0 in 0.75 seconds; the clamp stops a large dt
    // from overshooting, so is_finished sees the exact end.
    progress += direction ? -2 * dt : dt;
    progress = std::clamp(progress, 0.0, full_progress);
}

bool trans_warp::is_finished() {
    return direction ? progress <= 0 : progress >= full_progress;
}

int trans_warp::ring_count() const {
    // At progress 0.75 the share is 0.5 and n is 12; closing halves that to 6.
    const int n = static_cast<int>(25 * (progress / full_progress));
    return direction ? n / 2 : n;
}

void trans_warp::render(rstate& rs) {
    const int w = rs.viewport[2];
    const int h = rs.viewport[3];
    if (w <= 0 || h <= 0) return;
    push_view_pixels(w, h);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);

    const double u = progress / full_progress;
    // The outer half-size grows with u squared, up to the larger view side when u is 1.
    const double reach = u * u * std::max(w, h);
    const int n = ring_count();
    const float colour_a[3] = {111 / 255.0f, 206 / 255.0f, 237 / 255.0f};
    const float colour_b[3] = {64 / 255.0f, 182 / 255.0f, 229 / 255.0f};
    const double cx = w / 2;
    const double cy = h / 2;
    // Squares in x and y come out 1.5 times taller, centred on the view.
    auto rectangle = [cx, cy](double x0, double y0, double x1, double y1) {
        view_quad(cx + x0, cy + 1.5 * y0, cx + x1, cy + 1.5 * y1, 0);
    };
    glEnable(GL_BLEND);
    glBegin(GL_QUADS);
    for (int i = 0; i < n; ++i) {
        const float* c = i % 2 == 0 ? colour_b : colour_a;
        glColor4f(c[0], c[1], c[2], static_cast<float>(u));
        // Both edges on one scale, so that the rings tile the square of half-size reach.
        const double r0 = i * reach / n;
        const double r1 = (i + 1) * reach / n;
        // The four strips are top, right, bottom and left of the frame between half-sizes r0 and
        // r1; each takes one corner of the frame, so no two overlap.
        rectangle(-r1, -r1, r0, -r0);
        rectangle(r0, -r1, r1, r0);
        rectangle(-r0, r0, r1, r1);
        rectangle(-r1, -r0, -r0, r1);
    }
    // The veil's alpha is u to the sixth: u 0.5 gives about 0.016, so the veil only thickens near
    // the end.
    const double u6 = u * u * u * u * u * u;
    glColor4f((colour_a[0] + colour_b[0]) / 2, (colour_a[1] + colour_b[1]) / 2,
              (colour_a[2] + colour_b[2]) / 2, static_cast<float>(u6));
    rectangle(-w, -h, w, h);
    glEnd();

    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_LIGHTING);
    glColor4f(1, 1, 1, 1);
    pop_view_pixels();
}
