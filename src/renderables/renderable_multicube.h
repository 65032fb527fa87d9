// The multicube renderable: any number of axis-aligned boxes, each with its own centre,
// half size and colour, sharing one texture, drawn as quads from two display lists made in
// lua_init (one textured, one geometry-only for colour-ID picking). Without its texture it
// draws nothing. Registers with the tracer only as a renderable.
#pragma once

#include <vector>

#include "renderables/renderable.h"
#include "util/displaylist.h"
#include "util/rngen.h"
#include "util/texture.h"

class renderable_multicube : public renderable {
  public:
    struct cube {
        float center[3];
        float radius[3];
        float corners[8][3];
        float u_offset, v_offset;
        float color[4];
    };

    vecco<double, 3> box_min;
    vecco<double, 3> box_max;
    ref<::texture> texture;
    rngen rn;
    std::vector<cube> cubes;
    ref<displaylist> list;
    ref<displaylist> pick_list;

    renderable_multicube();
    void lua_init(lua_State* L) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    void render_full(bool full);
};
