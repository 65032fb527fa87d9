// The kind "spin": turns the facing at a constant rate, wrapping within one turn (a negative
// rate gives angles between -2 pi and 0, as the C library's fmod keeps the sign).
#pragma once

#include "world/mover.h"

class mover_spin : public mover {
  public:
    double spin_rate = 0;

    ~mover_spin() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
