// The pattern renderable: one textured, blended square repeated at every point of a list,
// all in one batch. Never drawn in the pick pass, never updated; its box spans the points
// (and the origin), not the squares. Leaves the current colour at its own colour.
#pragma once

#include <vector>

#include "renderables/renderable.h"
#include "util/texture.h"

class renderable_pattern : public renderable {
  public:
    TRACER_STRUCT(renderable_pattern);
    ref<::texture> texture;
    vecco<double, 2> scale;
    vecco<float, 4> color;
    std::vector<vecco<double, 3>> points;

    renderable_pattern();
    void lua_init(lua_State* L) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
