// The fire renderable: a fixed pool of flames emitted at a rate around an emitter point,
// each rising, spreading, shrinking, fading and greying in steps of 1/30 s of game time
// until it dies and can be emitted again. Every live flame is one blended, coloured quad,
// all drawn in one call from arrays; nothing is drawn in the pick pass, and depth writes
// come back as the pass had them. The pool and its corners are allocated once by lua_init;
// update and render allocate nothing.
#pragma once

#include <vector>

#include "render/quad_corners.h"
#include "renderables/renderable.h"
#include "util/rngen.h"

class renderable_fire : public renderable {
  public:
    struct flame {
        vecco<double, 3> p;
        vecco<double, 2> radius;
        vecco<float, 4> color;
        double alpha = 0;
        double step_time = 0;
        vecco<double, 3> v;
        bool dead_flag = true;
    };

    TRACER_STRUCT(renderable_fire);
    std::vector<flame> flames;
    std::vector<quad_corner> corners;  // four per flame of the pool, the live ones first
    double emit_credit = 0;
    int num_flames = 100;
    rngen rn;
    bool physics_flag = false;
    double emit_rate = 15;
    vecco<double, 2> emit_radius;
    double rise_rate = 2.5, rise_accel = 0, spread_rate = 0;
    double min_alpha = 0.25, min_radius = 0.1, max_z = 10;
    bool tip_flag = false, forward_flag = false, billboard_flag = false, puff_flag = false;
    int puff_left = 0;
    bool true_alpha_flag = false;
    double center_radius_length = 1.25;
    vecco<float, 4> base_color, rn_color;
    vecco<double, 3> init_offset, init_velocity;
    double init_sink = 0, init_radius = 1, init_alpha = 1, init_spread = 0;
    double radius_factor = 0.95, alpha_factor = 0.95, grey_factor = 0.95;
    vecco<float, 4> grey_add;

    renderable_fire();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // Always the unit cube about the origin, whatever the flames do.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

    void reset_flame(flame& f, const vecco<double, 3>& at);
    // Advances one flame; returns its new dead flag.
    bool update_flame(flame& f, double dt);

  private:
    // The live flames' corners as the camera sees them; returns how many were filled.
    std::size_t fill_corners(const rstate& rs);
};
