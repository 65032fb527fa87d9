// The compile renderable: records what its base draws in the first pass that reaches it
// into a display list and replays the list ever after. Colour-ID picking bypasses the list
// (pick colours are never recorded). The base is never updated.
#pragma once

#include "renderables/renderable.h"
#include "util/displaylist.h"

class renderable_compile : public renderable {
  public:
    TRACER_STRUCT(renderable_compile);
    ref<renderable> base;
    bool compile_flag = false;  // the list waits to be recorded
    ref<displaylist> list;      // empty when the base could not be built

    renderable_compile();
    void lua_init(lua_State* L) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
