/*
 * Keeps a fixed set of splashes at random places, stored as fractions of the view, each advancing
 * one animation frame per update and moving to a new place after the last frame. Streaks are not
 * stored: each render draws them with fresh random numbers. Splash textures load through the
 * loader, and the counts come from the table, bounded by the caps.
 */
#include "render/lenseffect_rainy.h"

#include <GL/glew.h>

#include <cmath>
#include <string>

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/object_seed.h"
#include "util/to_int.h"

namespace {

// A count from the table: negative means none, more than the cap is capped with a report.
int bounded_count(lua_State* L, const char* key, double fallback, int cap) {
    const double asked = luahelp_table_getnumber(L, key, fallback);
    // Example: asking for 20000 drops gives 10000 and a report.
    const int count = to_int_clamped(asked, 0, cap);
    if (asked > cap)
        log_report('!', "lenseffect_rainy init warning: ", key, " ", asked, " capped to ", cap);
    return count;
}

}  // namespace

void lenseffect_rainy::lua_init(lua_State* L) {
    rn.seed(static_cast<unsigned long>(draw_object_seed()));
    for (int k = 0; k < splash_frames; ++k) {
        const std::string name = "data/shape/rainsplash1_" + std::to_string(k + 1) + ".png";
        splash_textures[k] = loader ? loader->load_texture(name, false) : ref<texture>();
    }
    num_drops = bounded_count(L, "num_drops", 75, max_drops);
    splashes.assign(bounded_count(L, "num_splashes", 15, max_splashes), splash());
    for (splash& s : splashes) {
        const double u = rn.get();
        const double v = rn.get();
        s.position = vecco<double, 3>(v, u, 0);
        // Random starting frames keep the splashes from all moving on the same update.
        s.frame = rn.get_index(splash_frames);
    }
}

void lenseffect_rainy::update(double) {
    for (splash& s : splashes) {
        // A splash advances on every update whatever dt is, so its animation speed follows the
        // update rate.
        if (++s.frame < splash_frames) continue;
        const double y = rn.get();
        const double x = rn.get();
        s.position = vecco<double, 3>(x, y, 0);
        s.frame = 0;
    }
}

void lenseffect_rainy::render(const lens_view& view) {
    if (view.w <= 0 || view.h <= 0) return;
    lenseffect_begin_view(view);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    render_streaks(view);
    render_splashes(view);
    glColor4f(1, 1, 1, 1);
    lenseffect_end_view();
}

void lenseffect_rainy::render_streaks(const lens_view& view) {
    glBegin(GL_QUADS);
    for (int k = 0; k < num_drops; ++k) {
        // Streaks draw from the same generator as the splashes, so later splash places also depend
        // on how many frames were rendered.
        const double x = rn.get() * view.w;
        const double y = rn.get() * view.h;
        const double length = 50 + 100 * rn.get();
        // The angle is 0.05 to 0.15 of a right angle off vertical, about 4.5 to 13.5 degrees, so
        // every streak leans the same way.
        const double angle = M_PI / 2 - (0.05 + 0.1 * rn.get()) * M_PI / 2;
        const double dx = std::cos(angle) * length;
        const double dy = std::sin(angle) * length;
        // Two pixels wide, fading out toward its upper end.
        glColor4f(1, 1, 1, 0.25f);
        glVertex3d(x + dx, y + dy, 0);
        glVertex3d(x + dx + 2, y + dy, 0);
        glColor4f(1, 1, 1, 0);
        glVertex3d(x - dx + 2, y - dy, 0);
        glVertex3d(x - dx, y - dy, 0);
    }
    glEnd();
}

void lenseffect_rainy::render_splashes(const lens_view& view) {
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 0.5f);
    const double half = splash_pixels / 2;
    // Splashes are grouped by frame, so each texture is bound once per render, with one quad batch
    // per texture.
    for (int k = 0; k < splash_frames; ++k) {
        // A splash frame whose picture did not load is left out.
        if (!splash_textures[k]) continue;
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(splash_textures[k]->gl_name));
        glBegin(GL_QUADS);
        for (const splash& s : splashes) {
            if (s.frame != k) continue;
            const double x = s.position[0] * view.w;
            const double y = s.position[1] * view.h;
            // Counter-clockwise on the screen, so that face culling keeps it.
            glTexCoord2d(0, 1);
            glVertex3d(x - half, y + half, 0);
            glTexCoord2d(1, 1);
            glVertex3d(x + half, y + half, 0);
            glTexCoord2d(1, 0);
            glVertex3d(x + half, y - half, 0);
            glTexCoord2d(0, 0);
            glVertex3d(x - half, y - half, 0);
        }
        glEnd();
    }
    // Texturing is unbound and disabled here because the end-of-view restore does not cover it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
