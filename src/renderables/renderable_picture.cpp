/*
 * Builds a picture's quad once from its Lua description, then draws it with immediate-mode GL.
 * Outside a run, render sets up its own texture, blending and colour material. When the run in
 * rstate names this picture as its root, it goes through that run's shared state instead. update
 * only advances the opacity pulse, and billboards rewrite their corners on each render.
 */
#include "renderables/renderable_picture.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <utility>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/kind_texture.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_picture::renderable_picture() : scale(1, 1), color(1, 1, 1, 1) {}

void renderable_picture::lua_init(lua_State* L) {
    // Without a texture name nothing else is read: the picture keeps the constructor's unit scale,
    // white colour and empty texture, so render and compute_bounding_box do nothing.
    const std::string name = luahelp_table_getstring(L, "texture", "");
    if (name.empty()) {
        log_report('*', "renderable picture lua init fatal: texture not specified!");
        return;
    }
    texture = load_kind_texture(name);
    if (!holds_texture(texture)) {
        texture = ref<::texture>();
        log_report('*', "renderable picture lua init fatal: couldn't load texture ``", name, "''");
        return;
    }
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>(0, 0, 0));
    scale = luahelp_table_getrloc(L, "scale", vecco<double, 2>(1, 1));
    loft = luahelp_table_getnumber(L, "loft", -0.5);
    fronting = luahelp_table_getnumber(L, "fronting", 0);
    upright_flag = luahelp_table_getboolean(L, "upright_flag", false);
    billboard_flag = luahelp_table_getboolean(L, "billboard_flag", false);
    nocull_flag = luahelp_table_getboolean(L, "nocull_flag", false);
    color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));

    // Half extents follow the texture's source pixels: a 64 by 32 texture at scale (1, 1) gives hw
    // 32 and hh 16.
    const double hw = texture->orig_size[0] * scale[0] * 0.5;
    const double hh = texture->orig_size[1] * scale[1] * 0.5;
    half_size = vecco<double, 2>(hw, hh);
    const double ox = offset[0], oy = offset[1], oz = offset[2];
    // An upright quad stands in the plane x = ox + fronting, with its bottom edge at z = oz + loft
    // and its top edge 2·hh lower in z: loft -0.5, oz 0 and hh 16 give z from -0.5 to -32.5.
    if (upright_flag) {
        const double x = ox + fronting, bottom = oz + loft, top = bottom - 2 * hh;
        corners[0] = {x, oy + hw, top};
        corners[1] = {x, oy - hw, top};
        corners[2] = {x, oy - hw, bottom};
        corners[3] = {x, oy + hw, bottom};
    } else {
        const double z = oz + loft;
        corners[0] = {ox - hw, oy - hh, z};
        corners[1] = {ox + hw, oy - hh, z};
        corners[2] = {ox + hw, oy + hh, z};
        corners[3] = {ox - hw, oy + hh, z};
    }
    // Reversing the vertex order turns the front face around for culling; texture coordinates
    // belong to the slots, so the image also flips between its first and last rows.
    if (luahelp_table_getboolean(L, "reverse_winding_flag", false)) {
        std::swap(corners[0], corners[3]);
        std::swap(corners[1], corners[2]);
    }
    pulse_alpha_flag = luahelp_table_getboolean(L, "pulse_alpha_flag", false);
    pulse_alpha_rate = luahelp_table_getnumber(L, "pulse_alpha_rate", 0);
    pulse_phase = 0;
    shadow_casting_flag = luahelp_table_getboolean(L, "shadow_casting_flag", false);
}

void renderable_picture::update(particle*, double dt) {
    if (!pulse_alpha_flag) return;
    // A rate of π per second over 0.5 s gives phase π/2, where pulse_factor is 0.5.
    pulse_phase = std::fmod(pulse_phase + dt * pulse_alpha_rate, 2 * std::numbers::pi);
    // An infinite rate or step would leave NaN for good; the pulse starts over instead.
    if (std::isnan(pulse_phase)) pulse_phase = 0;
}

double renderable_picture::pulse_factor() const {
    return 0.5 * std::cos(pulse_phase + std::numbers::pi) + 0.5;
}

void renderable_picture::render(particle*, rstate& rs) {
    if (shadow_casting_flag && rs.cur_pass != pass_shadow_capture) return;
    if (!holds_texture(texture)) return;
    // Only select mode 0 draws with the pick material; any other mode in the pick pass takes the
    // normal path.
    const bool picking = rs.cur_pass == pass_pick && rs.select_mode == 0;
    // Placed by a physics its sprite handed the pass to: blending, colour material and the
    // texture stay on from this picture to the next sprite of the run, as a cube's do.
    const bool in_run = rs.run.root == this;
    const float alpha = pulse_alpha_flag ? static_cast<float>(color[3] * pulse_factor()) : color[3];
    if (picking) {
        if (in_run) rs.run.settle_material();
        rs.pick_begin_sprite_material();
        rs.pick_begin_sprite_texture(texture->gl_name);
    } else if (in_run) {
        // The quad's own normal and texture coordinate stay current after it, so a cube's
        // arrays go off first rather than after it.
        rs.run.settle_arrays();
        rs.run.cube_material(static_cast<GLuint>(texture->gl_name));
        glColor4f(color[0], color[1], color[2], alpha);
    } else {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
        glEnable(GL_BLEND);
        glColor4f(color[0], color[1], color[2], alpha);
        glEnable(GL_COLOR_MATERIAL);
    }
    if (nocull_flag) glDisable(GL_CULL_FACE);
    // Billboard corners are rebuilt from the camera axes on every call, overwriting those from
    // lua_init, so offset, fronting and reverse winding don't apply here.
    if (billboard_flag) {
        const double hw = half_size[0], hh = half_size[1];
        const vecco<double, 3> lift = rs.up * (2 * hh) - rs.forward * loft;
        const vecco<double, 3> along = rs.right * hw;
        const vecco<double, 3> back = -(rs.forward * loft);
        corners[0] = lift - along;
        corners[1] = lift + along;
        corners[2] = back + along;
        corners[3] = back - along;
    }
    // Corners 0 and 1 get texture row 0 and corners 2 and 3 row 1; lighting sees the fixed normal
    // (0, 0, -1) whatever the orientation.
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    glTexCoord2f(0, 1);
    glVertex3d(corners[3][0], corners[3][1], corners[3][2]);
    glTexCoord2f(1, 1);
    glVertex3d(corners[2][0], corners[2][1], corners[2][2]);
    glTexCoord2f(1, 0);
    glVertex3d(corners[1][0], corners[1][1], corners[1][2]);
    glTexCoord2f(0, 0);
    glVertex3d(corners[0][0], corners[0][1], corners[0][2]);
    glEnd();
    if (picking) {
        rs.pick_end_sprite_texture();
        rs.pick_end_sprite_material();
        if (in_run) rs.run.unit0_touched();
    } else if (!in_run) {
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
    }
    if (nocull_flag) glEnable(GL_CULL_FACE);
}

// The box is the unplaced quad's, from half_size only, with no offset, loft or fronting: flat it
// has no thickness, upright it spans z from -2·hh to 0 at x 0.
void renderable_picture::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (!holds_texture(texture)) return;
    const double hw = half_size[0], hh = half_size[1];
    if (upright_flag) {
        min = {0, -hw, -2 * hh};
        max = {0, hw, 0};
    } else {
        min = {-hw, -hh, 0};
        max = {hw, hh, 0};
    }
}
