// The unbound renderable: draws its base unchanged but reports the box given in its table,
// by default so large that the sprite is never culled; it can keep its base out of picking.
#pragma once

#include "renderables/renderable.h"

class renderable_unbound : public renderable {
  public:
    TRACER_STRUCT(renderable_unbound);
    ref<renderable> base;
    vecco<double, 3> ulc;  // reported min corner
    vecco<double, 3> brc;  // reported max corner
    bool unpick_flag = false;

    renderable_unbound();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
