/*
 * Keeps the OpenGL state a run of sprites shares and changes it only when a request differs from
 * what is set: shadow texturing through lit_map, unit 0's texture through unit0_texture, blending
 * and colour material through material_on, and vertex arrays through arrays_buffer. Switches draw
 * the gathered scene corners first, so they are drawn under the state they were gathered for.
 * settle undoes everything in a fixed order: material, gathered depth, then shadow texturing.
 */
#include "render/sprite_run.h"

#include <utility>

#include "render/rstate.h"
#include "render/shadowmap.h"

void sprite_run::start() {
    // The batches keep their memory from one frame to the next; the pass's shadow
    // texturing stays the pass's.
    depth_batch kept_depth = std::move(depth);
    scene_batch kept_scene = std::move(scene);
    shadowmap* const kept_pass_map = pass_map;
    *this = sprite_run();
    // Moved back after the reset so the batches' memory outlives it; clear then empties them, so
    // the new run starts with no corners.
    depth = std::move(kept_depth);
    depth.clear();
    scene = std::move(kept_scene);
    scene.clear();
    pass_map = kept_pass_map;
}

void sprite_run::begin_pass_shadows(shadowmap* map) {
    map->begin_texture();
    pass_map = map;
}

void sprite_run::end_pass_shadows() {
    if (pass_map) pass_map->end_texture();
    pass_map = nullptr;
}

// pass_map moves to lit_map and is nulled, so end_pass_shadows does not end texturing the run now
// owns; unit0_dirty makes the first shadows(rs, true) put unit 0 back.
bool sprite_run::start_from_pass_shadows() {
    if (!pass_map) return false;
    start();
    lit_map = pass_map;
    pass_map = nullptr;
    unit0_dirty = true;
    return true;
}

void sprite_run::shadows(rstate& rs, bool on) {
    // Already as asked: only a dirty unit 0 under lit shadows needs work, and the gathered corners
    // are drawn first because restoring unit 0 changes their texture.
    if (on == shadows_lit()) {
        if (on && unit0_dirty) {
            draw_gathered();
            lit_map->restore_unit0();
            unit0_texture = 0;
        }
        unit0_dirty = false;
        return;
    }
    // Switching on without a render-state shadow map does nothing, so the run stays unlit and
    // unit0_dirty is left as it was.
    if (on && !rs.shadow_map) return;
    draw_gathered();
    if (on) {
        lit_map = rs.shadow_map;
        rs.enable_shadows();
        lit_map->begin_texture();
    } else {
        lit_map->end_texture();
        rs.disable_shadows();
        lit_map = nullptr;
    }
    // Both switches set unit 0 whole: a drawer's texture left there goes with them.
    unit0_texture = 0;
    unit0_dirty = false;
}

void sprite_run::use_texture(GLuint texture) {
    if (texture == unit0_texture) return;
    draw_gathered();
    if (texture != 0) {
        glBindTexture(GL_TEXTURE_2D, texture);
        // Shadow texturing keeps unit 0 on already.
        if (unit0_texture == 0 && !lit_map) glEnable(GL_TEXTURE_2D);
    } else if (lit_map) {
        // With shadows lit, texture 0 means unit 0 back in the shadow set-up rather than texturing
        // off.
        lit_map->restore_unit0();
    } else {
        glDisable(GL_TEXTURE_2D);
    }
    unit0_texture = texture;
}

void sprite_run::use_material(GLuint texture) {
    if (!material_on) {
        draw_gathered();
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_BLEND);
        material_on = true;
    }
    use_texture(texture);
}

void sprite_run::cube_material(GLuint texture) {
    draw_gathered();
    use_material(texture);
    // The cube sets its own colour, so a colour still pending from gathering is dropped rather
    // than applied over it.
    colour_pending = false;
}

float* sprite_run::gather_depth(GLuint texture, const float* colour, int corners) {
    cube_material(texture);
    keep_colour(colour);
    return depth.grow(static_cast<size_t>(corners));
}

float* sprite_run::gather_scene(GLuint texture, const float* colour, int corners,
                                const float* normal, const float* uv) {
    // Arrays still on from a cube drawn before: nothing is gathered yet.
    arrays_off();
    use_material(texture);
    keep_colour(colour);
    for (int i = 0; i < 3; ++i) last_normal[i] = normal[i];
    for (int i = 0; i < 2; ++i) last_uv[i] = uv[i];
    return scene.grow(static_cast<size_t>(corners));
}

void sprite_run::keep_colour(const float* colour) {
    for (int i = 0; i < 4; ++i) pending_colour[i] = colour[i];
    colour_pending = true;
}

void sprite_run::apply_colour() {
    if (!colour_pending) return;
    glColor4fv(pending_colour);
    colour_pending = false;
}

void sprite_run::draw_gathered() {
    // With nothing gathered nothing changes and a pending colour keeps waiting; after the flush
    // the colour, normal and texture coordinate are set so they stay current as the cube's own
    // drawing would leave them.
    if (scene.empty()) return;
    scene.flush();
    apply_colour();
    glNormal3fv(last_normal);
    glTexCoord2fv(last_uv);
}

void sprite_run::use_arrays(GLuint buffer, const float* normal, const float* uv) {
    if (buffer != arrays_buffer) {
        // Client states go on only when coming from off; moving between buffers only repoints
        // them.
        if (arrays_buffer == 0) {
            glEnableClientState(GL_VERTEX_ARRAY);
            glEnableClientState(GL_NORMAL_ARRAY);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        // Each corner is 8 floats (32 bytes): position at byte 0, normal at byte 12, texture
        // coordinate at byte 24.
        constexpr GLsizei stride = corner_floats * sizeof(float);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexPointer(3, GL_FLOAT, stride, nullptr);
        glNormalPointer(GL_FLOAT, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
        glTexCoordPointer(2, GL_FLOAT, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
        arrays_buffer = buffer;
        // A buffer is shared only by the same corners, so its last values come with it.
        for (int i = 0; i < 3; ++i) last_normal[i] = normal[i];
        for (int i = 0; i < 2; ++i) last_uv[i] = uv[i];
    }
}

void sprite_run::settle_arrays() {
    draw_gathered();
    arrays_off();
}

void sprite_run::arrays_off() {
    if (arrays_buffer == 0) return;
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glNormal3fv(last_normal);
    glTexCoord2fv(last_uv);
    arrays_buffer = 0;
}

void sprite_run::settle_material() {
    settle_arrays();
    use_texture(0);
    if (!material_on) return;
    // Colour material goes off before the colour is reset, so the material keeps the last
    // cube's colour as it does after the cube's own list.
    apply_colour();
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glColor4f(1, 1, 1, 1);
    material_on = false;
}

void sprite_run::settle(rstate& rs) {
    settle_material();
    // Shadow texturing goes off last, after both gathered batches have been drawn.
    depth.flush();
    shadows(rs, false);
}
