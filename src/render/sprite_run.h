// The OpenGL state that a run of sprites in one scene pass leaves set from one sprite to the
// next instead of switching it off and on around each: the sun's shadow texturing of
// receivers, and a cube's or picture's blending, colour material and texture on unit 0. Only
// drawers that know it (the physics renderable a sprite hands the pass to, and a cube or
// picture it places) use it; everything else finds the state settled, and the area settles
// it at the run's end.
// Cubes draw from vertex arrays left on from one to the next; cubes that a physics places
// are gathered instead, already placed, and drawn by one call for each stretch of sprites
// that share the state (the depth alone in a shadow capture; in the scene passes with their
// normals, texture coordinates and colours, until the texture or the shadow texturing
// changes or another drawer needs the state settled).
#pragma once

#include <GL/glew.h>

#include "render/depth_batch.h"
#include "render/scene_batch.h"

class rstate;
class shadowmap;

class sprite_run {
  public:
    // The renderable the sprite is handing the pass to right now (null between sprites):
    // only that one, and a cube it places, may leave state lingering for the next sprite.
    const void* root = nullptr;

    // Floats per corner in a cube's vertex buffer: position, normal, texture coordinate.
    static constexpr int corner_floats = 8;

    // A new run: nothing lingers (the caller has the shadow texturing off, or as the pass
    // set it, which a receiver then sets again as it always would).
    void start();

    // The scene pass's own shadow texturing: begin_texture of `map`, kept on until the pass
    // ends it or the area's run of sprites takes it over.
    void begin_pass_shadows(shadowmap* map);
    // Ends the pass's shadow texturing, unless a run took it over (and has settled it off).
    void end_pass_shadows();
    // A new run that takes over the pass's shadow texturing as it is, instead of the area
    // switching it off for its sprites and on again after them: the run switches it only
    // where a sprite needs it otherwise, and settles it off, as the pass would end it.
    // Unit 0 is put back to the shadow set-up before the first receiver (the area's
    // terrains drew under it). False, with nothing started, when the pass has no shadow
    // texturing on.
    bool start_from_pass_shadows();

    // Shadow texturing on (begin_texture with the unit 1 switch) or off (end_texture),
    // changed only when it differs; while on, unit 0 is put back to the shadow set-up when
    // a drawer that does not know this run may have changed it.
    void shadows(rstate& rs, bool on);
    bool shadows_lit() const { return lit_map != nullptr; }
    // A drawer switched the shadow texturing off itself.
    void shadows_dropped() {
        lit_map = nullptr;
        unit0_texture = 0;
    }
    // A drawer outside this run's knowledge drew under the lingering shadow texturing.
    void unit0_touched() { unit0_dirty = true; }
    // Blending and colour material on, and unit 0 textured with `texture` (0: unit 0 as the
    // shadow texturing, or the resting state, has it), for a cube that draws now: what was
    // gathered is drawn first, and the cube sets its own colour.
    void cube_material(GLuint texture);
    // Room for `corners` placed corners (x, y, z each) of a shadow capture, drawn when the
    // run settles, under the cube material with `texture` and `colour` (red, green, blue,
    // alpha) left current as drawing the cube would.
    float* gather_depth(GLuint texture, const float* colour, int corners);
    // Room for `corners` placed corners of a scene pass laid out as scene_batch has them,
    // drawn under the cube material with `texture` by one call with the corners gathered
    // before them, once the state must change; `colour` is the cube's, `normal` and `uv`
    // its last corner's unturned, left current then as drawing the cube would.
    float* gather_scene(GLuint texture, const float* colour, int corners, const float* normal,
                        const float* uv);
    // Vertex, normal and texture coordinate arrays on from `buffer` (corner_floats per
    // corner), bound only when it differs from the last. `normal` and `uv` are the last
    // corner's, made current when the arrays go off, as a list of the corners leaves them.
    void use_arrays(GLuint buffer, const float* normal, const float* uv);
    // The arrays off and unbound, the last drawn corner's normal and texture coordinate current.
    void settle_arrays();
    // Blending, colour material, unit 0 and the arrays back to what a drawer expects on entry.
    void settle_material();
    // Draws the gathered scene corners under the state and modelview they were gathered
    // for, and leaves the last cube's colour, normal and texture coordinate current; before
    // the modelview changes.
    void draw_gathered();
    // Everything back to the state of the pass: gathered corners drawn, material, the
    // gathered depth drawn, then shadow texturing off.
    void settle(rstate& rs);

  private:
    void use_texture(GLuint texture);
    // Blending and colour material on, unit 0 textured with `texture`.
    void use_material(GLuint texture);
    // The arrays of a cube drawn before off, its last normal and texture coordinate current.
    void arrays_off();
    void keep_colour(const float* colour);
    void apply_colour();

    // Placed cube triangles of a shadow capture, drawn when the run settles.
    depth_batch depth;
    // Placed cube triangles of a scene pass, drawn before the state they need changes.
    scene_batch scene;

    shadowmap* lit_map = nullptr;  // the map whose texturing is on; null while off
    // The map whose texturing the scene pass began and no run has taken over.
    shadowmap* pass_map = nullptr;
    bool material_on = false;
    bool unit0_dirty = false;
    GLuint unit0_texture = 0;  // a drawer's own texture left bound and enabled on unit 0
    GLuint arrays_buffer = 0;  // the buffer the arrays are on from; 0 while off
    float last_normal[3] = {0, 0, 1};
    float last_uv[2] = {0, 0};
    // The last gathered cube's colour, made current (and so the colour material's) when its
    // corners are drawn or the material settles; nothing drawn in between reads it.
    bool colour_pending = false;
    float pending_colour[4] = {1, 1, 1, 1};
};
