// The water renderable: a one-shot splash of small square drops scattered around the origin
// when it is built, each coloured from a random pixel of a swatch image, then fading out at
// its own rate. Nothing is added or removed afterwards. Untextured blended quads, all in one
// call, never in the pick pass; the current colour is left at the last drop's.
#pragma once

#include <vector>

#include "render/quad_corners.h"
#include "renderables/renderable.h"

class renderable_water : public renderable {
  public:
    struct drop {
        vecco<double, 3> corners[4];
        vecco<float, 4> color;
        double alpha = 0;
        double alpha_rate = 0;
    };

    // A splash never holds more drops than this, whatever its radius and density: one that asks
    // for more is cut to this many, with a report.
    static constexpr int max_drops = 100000;

    TRACER_STRUCT(renderable_water);
    std::vector<drop> drops;
    std::vector<quad_corner> quads;  // four corners per drop, refilled at each draw

    renderable_water();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // The drops' extent in x and y; z is left as passed.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
