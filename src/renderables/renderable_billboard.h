// The billboard renderable: its base turned to face the camera through the render state's
// alignment matrix (local x to the screen's right, y down the screen, z away from the eye).
#pragma once

#include "renderables/renderable.h"

class renderable_billboard : public renderable {
  public:
    TRACER_STRUCT(renderable_billboard);
    ref<renderable> base;

    renderable_billboard();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
