// A test kind "test_probe" that records what its composite parents hand it: updates with
// their time steps, and the pass of every render with the body it got. Its box comes from
// the fields min_x .. max_z of its table; with "quad" set it draws a flat unit square in
// its own x-y plane (lighting off for the draw), coloured by the fields r, g, b.
#pragma once

#include <vector>

#include "renderables/renderable.h"

class renderable_test_probe : public renderable {
  public:
    struct render_call {
        int pass;
        particle* body;
        double modelview[16];
    };
    int id = 0;
    std::vector<double> updates;
    std::vector<render_call> renders;
    vecco<double, 3> box_min, box_max;
    bool quad = false;
    float colour[3] = {1, 1, 1};

    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};

// Lets the factory build "test_probe" (and no other test kind) from here on.
void use_test_probe_kind();

// The probe inside a handle, or null when it holds another kind.
renderable_test_probe* as_probe(const ref<renderable>& r);
