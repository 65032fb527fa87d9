// The multigrass renderable: a clump of grass drawn as many upright textured quads, each
// following one of five shared sway springs chosen at random, so that neighbouring blades
// move out of step. The springs advance in update from the body's sway push; the quads are
// drawn in one call from arrays in the current modelview. Without its texture it draws
// nothing.
#pragma once

#include <vector>

#include "render/quad_corners.h"
#include "renderables/renderable.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "renderables/swaysim.h"

class renderable_multigrass : public renderable {
  public:
    struct patch {
        vecco<double, 3> center;
        double length = 0;
        double height = 0;
        double u_offset = 0;
        int sway = 0;
        float color[4] = {1, 1, 1, 1};
    };

    TRACER_STRUCT(renderable_multigrass);
    int sway_count = 0;
    std::vector<ref<swaysim>> sways;
    std::vector<patch> patches;
    ref<::texture> texture;
    rngen rn;
    vecco<double, 3> box_min;
    vecco<double, 3> box_max;
    vecco<double, 3> bottom_offset;
    std::vector<quad_corner> corners;  // four per patch, refilled at each draw

    renderable_multigrass();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

  private:
    // The patches' corners as the springs lean them now.
    void fill_corners();
};
