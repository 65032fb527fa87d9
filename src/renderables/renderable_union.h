// The union renderable: several child renderables drawn together as one look. Every child
// gets the same body and render state; the union changes no OpenGL state itself.
#pragma once

#include <vector>

#include "renderables/renderable.h"

class renderable_union : public renderable {
  public:
    TRACER_STRUCT(renderable_union);
    std::vector<ref<renderable>> renderables;  // every handle holds an object

    renderable_union();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
