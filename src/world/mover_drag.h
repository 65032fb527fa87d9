// The kind "drag": slows a moving sprite by a factor per step and by a speed lost per second,
// stopping it exactly rather than reversing it, and lets it coast on what is left.
#pragma once

#include "world/mover.h"

class mover_drag : public mover {
  public:
    double drag_alpha = 1.0;
    double slow_rate = 0;

    ~mover_drag() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
