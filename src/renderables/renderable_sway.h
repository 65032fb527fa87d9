// The sway renderable: draws its base shifted by a damped, noisy spring that the body's sway
// force drives, so the drawing wobbles when the body is pushed. Only the spring is updated,
// never the base; a view that never updates (the UI's sprite view) shows the base unshifted.
#pragma once

#include "renderables/renderable.h"
#include "renderables/swaysim.h"

class renderable_sway : public renderable {
  public:
    TRACER_STRUCT(renderable_sway);
    ref<renderable> base;
    swaysim sim;  // its position is the current shift of the base

    renderable_sway();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
};
