/*
 * Reads the three colours once and fixes from them which full-view layers to draw; update decays
 * the flash in fixed steps and moves the mask alpha by its rate, and render draws tint, mask and
 * flash in that order.
 */
#include "render/lenseffect_alphatint.h"

#include <GL/glew.h>

#include <algorithm>

#include "util/luahelp.h"

void lenseffect_alphatint::lua_init(lua_State* L) {
    tint = luahelp_table_getfcolor(L, "tint", vecco<float, 4>(1, 1, 1, 1));
    mask = luahelp_table_getfcolor(L, "mask", vecco<float, 4>(0, 0, 0, 0));
    flash = luahelp_table_getfcolor(L, "flash", vecco<float, 4>(0, 0, 0, 0));
    mask_alpha_rate = luahelp_table_getnumber(L, "mask_alpha_rate", 0);
    flash_decay = luahelp_table_getnumber(L, "flash_decay", 0.95);
    // A tint of exactly white would multiply by one, so it is not drawn; alpha counts in this
    // test, though the layer is drawn with alpha 1.
    tint_flag = tint[0] != 1 || tint[1] != 1 || tint[2] != 1 || tint[3] != 1;
    mask_flag = mask[3] > 0 || static_cast<float>(mask_alpha_rate) != 0;
    flash_flag = flash[0] != 0 || flash[1] != 0 || flash[2] != 0 || flash[3] != 0;
    flash_timer = flash_step;
}

void lenseffect_alphatint::update(double dt) {
    if (flash_flag) {
        flash_timer -= dt;
        // A huge time step decays at most a minute's worth of steps instead of spinning.
        for (int steps = 0; flash_timer <= 0 && steps < max_flash_steps; ++steps) {
            for (int k = 0; k < 4; ++k) flash[k] *= static_cast<float>(flash_decay);
            flash_timer += flash_step;
        }
        // When the step cap stopped the loop, the leftover time is dropped rather than carried
        // into later frames.
        if (flash_timer <= 0) flash_timer = flash_step;
    }
    if (mask_flag) {
        // Example: alpha 0.2 with rate -0.5 and dt 0.5 gives -0.05, clamped to 0.
        const double alpha = mask[3] + mask_alpha_rate * dt;
        mask[3] = static_cast<float>(std::clamp(alpha, 0.0, 1.0));
    }
}

void lenseffect_alphatint::render(const lens_view& view) {
    if (view.w <= 0 || view.h <= 0) return;
    lenseffect_begin_view(view);
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    auto full_view = [&view](float r, float g, float b, float a, GLenum source, GLenum dest) {
        glColor4f(r, g, b, a);
        glBlendFunc(source, dest);
        glBegin(GL_QUADS);
        lenseffect_view_quad(view);
        glEnd();
    };
    // GL_DST_COLOR with GL_ZERO multiplies each pixel by the tint; the flash instead adds with
    // GL_ONE, GL_ONE.
    if (tint_flag) full_view(tint[0], tint[1], tint[2], 1, GL_DST_COLOR, GL_ZERO);
    if (mask_flag)
        full_view(mask[0], mask[1], mask[2], mask[3], GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (flash_flag) full_view(flash[0], flash[1], flash[2], 1, GL_ONE, GL_ONE);
    lenseffect_end_view();
}
