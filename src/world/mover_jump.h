// The mover kind "jump": one vertical jump under gravity from the height at which it starts,
// landing back on that height; x and y are left to other kinds of a union. Takes off when the
// mover is set (it acts at dt = 0) and stays inert once landed. A jump speed of 0 never lands:
// the sprite falls for as long as the mover is attached.
#pragma once

#include "world/mover.h"

class mover_jump : public mover {
  public:
    static constexpr int waiting = 0, in_the_air = 1, landed = 2;

    double jump_speed = -5.0;  // added to v.z at the take-off; negative is upward
    double gravity = 150.0;    // positive is downward
    double base_z = 0;         // the take-off height, also the landing height
    int phase = waiting;

    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
