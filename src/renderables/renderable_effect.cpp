/*
 * Reads an effect's description once in lua_init, advances its texture animation in update, and in
 * render wraps the base's drawing in the OpenGL state the description asked for, undoing each
 * piece afterwards. update and render share shown_offset: update refreshes it every tick, or only
 * when the jump timer runs out, and render feeds it to the texture matrix. In the pick pass the
 * base is drawn with none of this state.
 */
#include "renderables/renderable_effect.h"

#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "render/sky_stencil.h"
#include "util/object_seed.h"
#include "renderables/phase_wrap.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"

renderable_effect::renderable_effect() : texcoord_scale(1, 1, 1) {}

// render reads the 0 that an empty or unknown word gives as "leave generation off for this
// coordinate".
GLenum renderable_effect::get_texgen_mode(const std::string& word) {
    if (word == "SPHERE_MAP") return GL_SPHERE_MAP;
    if (word == "REFLECTION_MAP") return GL_REFLECTION_MAP;
    if (word == "NORMAL_MAP") return GL_NORMAL_MAP;
    return 0;
}

// render changes the blend function only when both the source and the destination word are known;
// one known word alone changes nothing.
GLenum renderable_effect::get_blend_func(const std::string& word) {
    if (word == "ONE") return GL_ONE;
    if (word == "SRC_ALPHA") return GL_SRC_ALPHA;
    if (word == "ONE_MINUS_SRC_ALPHA") return GL_ONE_MINUS_SRC_ALPHA;
    if (word == "SRC_COLOR") return GL_SRC_COLOR;
    if (word == "ONE_MINUS_SRC_COLOR") return GL_ONE_MINUS_SRC_COLOR;
    return 0;
}

void renderable_effect::lua_init(lua_State* L) {
    // Drawn whether or not "seed" is given, so later objects' streams never depend on it.
    const int default_seed = draw_object_seed();
    rn.seed(static_cast<unsigned long>(
        to_int_clamped(luahelp_table_getnumber(L, "seed", default_seed))));
    base = generate_renderable_from_table(L, "base");
    texcoord_scale = luahelp_table_getrpos(L, "texcoord_scale", vecco<double, 3>(1, 1, 1));
    texcoord_offset = luahelp_table_getrpos(L, "texcoord_offset", vecco<double, 3>(0, 0, 0));
    texcoord_slide = luahelp_table_getrpos(L, "texcoord_slide", vecco<double, 3>(0, 0, 0));
    const int axis = to_int_clamped(luahelp_table_getnumber(L, "texcoord_wave_axis", 0));
    // An axis outside 0 to 2, such as 3, becomes -1. update then never writes wave, so the shown
    // offset is the plain offset with no wave added.
    texcoord_wave_axis = axis >= 0 && axis <= 2 ? axis : -1;
    texcoord_wave_rate = luahelp_table_getnumber(L, "texcoord_wave_rate", 0);
    texcoord_wave_range = luahelp_table_getnumber(L, "texcoord_wave_range", 0);
    // The description gives the phase in turns and it is stored in radians, so 0.25 becomes half
    // of pi.
    texcoord_wave_phase = luahelp_table_getnumber(L, "texcoord_wave_phase", 0) * two_pi;
    if (texcoord_wave_axis < 0)
        log_report('!', "renderable effect lua init warning: wave axis ", axis,
                   " is not 0, 1 or 2, no wave");
    // The texture matrix is pushed only when something could move it. A wave rate with zero range
    // leaves the flag off, and so does jump_flag alone.
    tex_transform_flag = !(texcoord_scale == vecco<double, 3>(1, 1, 1) &&
                           texcoord_offset == vecco<double, 3>(0, 0, 0) &&
                           texcoord_slide == vecco<double, 3>(0, 0, 0) && texcoord_wave_range == 0);
    jump_flag = luahelp_table_getboolean(L, "jump_flag", false);
    jump_time = luahelp_table_getnumber(L, "jump_time", 0.65);
    jump_timer = 0;
    texgen_mode_s = get_texgen_mode(luahelp_table_getstring(L, "texgen_mode_s", ""));
    texgen_mode_t = get_texgen_mode(luahelp_table_getstring(L, "texgen_mode_t", ""));
    blend_func_src = get_blend_func(luahelp_table_getstring(L, "blend_func_src", ""));
    blend_func_dst = get_blend_func(luahelp_table_getstring(L, "blend_func_dst", ""));
    disable_depth_mask = luahelp_table_getboolean(L, "disable_depth_mask", false);
    disable_depth_test = luahelp_table_getboolean(L, "disable_depth_test", false);
    sky_stencil_flag = luahelp_table_getboolean(L, "sky_stencil_flag", false);
    // Starts at the unanimated offset so that a render before the first update, or before the
    // first jump, has a value.
    shown_offset = texcoord_offset;
}

void renderable_effect::update(particle* body, double dt) {
    if (base) base->update(body, dt);
    if (tex_transform_flag) {
        texcoord_offset += texcoord_slide * dt;
        // The phase is wrapped so that sin keeps its precision. The offset above slides without
        // bound.
        texcoord_wave_phase =
            wrap_phase(texcoord_wave_phase + texcoord_wave_rate * dt * two_pi, two_pi);
        if (texcoord_wave_axis >= 0)
            wave[texcoord_wave_axis] = std::sin(texcoord_wave_phase) * texcoord_wave_range;
    }
    // With jumps, shown_offset stays frozen between jumps. jump_timer starts at 0, so the first
    // update jumps at once. The next wait is jump_time times half of one plus a draw: with 0.65
    // and a draw of 0.5 that is 0.4875 s.
    if (jump_flag) {
        jump_timer -= dt;
        if (jump_timer > 0) return;
        jump_timer = jump_time * (0.5 + 0.5 * rn.get());
    }
    shown_offset = texcoord_offset + wave;
}

void renderable_effect::render(particle* body, rstate& rs) {
    // Picking draws the base alone, so its ID colours are not blended, remapped or hidden by a
    // stencil.
    if (rs.cur_pass == pass_pick) {
        if (base) base->render(body, rs);
        return;
    }
    if (texgen_mode_s) {
        glEnable(GL_TEXTURE_GEN_S);
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, static_cast<GLint>(texgen_mode_s));
    }
    if (texgen_mode_t) {
        glEnable(GL_TEXTURE_GEN_T);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, static_cast<GLint>(texgen_mode_t));
    }
    // The scale is multiplied before the translate, so a coordinate becomes scale times
    // (coordinate plus offset). With scale 2 and offset 0.1, 0.5 becomes 1.2. The mode goes back
    // to modelview so the base's matrix calls land there.
    if (tex_transform_flag) {
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glScaled(texcoord_scale[0], texcoord_scale[1], texcoord_scale[2]);
        glTranslated(shown_offset[0], shown_offset[1], shown_offset[2]);
        glMatrixMode(GL_MODELVIEW);
    }
    const bool blending = blend_func_src && blend_func_dst;
    // The transparent pass draws every sprite with depth writes off: writes come back as the
    // pass had them, or one effect would turn them on for every sprite drawn after it.
    GLboolean found_depth_mask = GL_TRUE;
    // Queried only when something will be written back. Both restores below use this value.
    if (disable_depth_mask || sky_stencil_flag)
        glGetBooleanv(GL_DEPTH_WRITEMASK, &found_depth_mask);
    if (blending) glBlendFunc(blend_func_src, blend_func_dst);
    if (disable_depth_mask) glDepthMask(GL_FALSE);
    if (disable_depth_test) glDisable(GL_DEPTH_TEST);
    if (sky_stencil_flag) begin_sky_stencil_marking();

    if (base) base->render(body, rs);

    // The sky stencil leaves each of these at the renderer's resting value rather than at a
    // queried one.
    if (sky_stencil_flag) {
        glDisable(GL_BLEND);
        glDisable(GL_COLOR_MATERIAL);
        glAlphaFunc(GL_GREATER, 0);
        glDepthMask(found_depth_mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glStencilFunc(GL_ALWAYS, 1, 1);
    }
    if (disable_depth_test) glEnable(GL_DEPTH_TEST);
    if (disable_depth_mask) glDepthMask(found_depth_mask);
    // Goes back to ordinary alpha blending, not to whatever function the pass had set.
    if (blending) glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (tex_transform_flag) {
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }
    // Both are switched off even when only one was switched on.
    if (texgen_mode_s || texgen_mode_t) {
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
    }
}

// Without a base, min and max are left as the caller passed them.
void renderable_effect::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (base) base->compute_bounding_box(min, max);
}
