// The picture renderable: one textured quad whose size follows the texture's source size in
// pixels, lying flat, standing upright or turned toward the camera in every pass; it may
// pulse its opacity or cast only a shadow. Without its texture it draws nothing. Draws in
// the current modelview (it does not move to the body) and never reads the body.
#pragma once

#include "renderables/renderable.h"
#include "util/texture.h"

class renderable_picture : public renderable {
  public:
    TRACER_STRUCT(renderable_picture);
    ref<::texture> texture;
    vecco<double, 2> scale;
    vecco<double, 2> half_size;
    vecco<double, 3> offset;
    vecco<float, 4> color;
    double loft = -0.5;
    bool nocull_flag = false;
    bool upright_flag = false;
    double fronting = 0;
    bool billboard_flag = false;
    vecco<double, 3> corners[4];
    bool pulse_alpha_flag = false;
    double pulse_alpha_rate = 0;
    double pulse_phase = 0;
    bool shadow_casting_flag = false;

    renderable_picture();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    // The opacity factor of the pulse at the current phase: 0 at phase 0, 1 at pi.
    double pulse_factor() const;
};
