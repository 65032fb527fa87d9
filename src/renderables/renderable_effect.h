// The effect renderable: its base drawn inside OpenGL state named by the description: an
// animated texture matrix (scale, slide, wave, random jumps), texture-coordinate generation,
// a blend function, depth writes or test off, or a stencil-only cut-out through which the
// sky pass paints the sky. Everything it sets is put back to the resting value after the
// base draws; in the pick pass the base draws with none of it.
#pragma once

#include <GL/glew.h>

#include <string>

#include "renderables/renderable.h"
#include "util/rngen.h"

class renderable_effect : public renderable {
  public:
    TRACER_STRUCT(renderable_effect);
    rngen rn;
    ref<renderable> base;
    vecco<double, 3> texcoord_scale;
    vecco<double, 3> texcoord_offset;
    vecco<double, 3> texcoord_slide;
    int texcoord_wave_axis = 0;  // -1 when the description named no axis 0 to 2: no wave
    double texcoord_wave_rate = 0;
    double texcoord_wave_range = 0;
    double texcoord_wave_phase = 0;
    vecco<double, 3> wave;
    bool tex_transform_flag = false;
    bool jump_flag = false;
    double jump_timer = 0;
    double jump_time = 0.65;
    vecco<double, 3> shown_offset;
    GLenum texgen_mode_s = 0, texgen_mode_t = 0;
    GLenum blend_func_src = 0, blend_func_dst = 0;
    bool disable_depth_mask = false;
    bool disable_depth_test = false;
    bool sky_stencil_flag = false;

    renderable_effect();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

    // The OpenGL value of a word, compared exactly; 0 for any other word.
    static GLenum get_texgen_mode(const std::string& word);
    static GLenum get_blend_func(const std::string& word);
};
