// The kind "warp": holds the sprite at a place on the ground (or at the key's height), or
// gives it a fixed velocity, on every step including the one at attachment, and may set its
// facing. Its own height keeps what the ground query left in it, step after step.
#pragma once

#include "world/mover.h"

class mover_warp : public mover {
  public:
    bool velocity_flag = false;
    double x = 0, y = 0, z = 0;
    bool ignore_terrain = false;
    bool face_flag = false;
    double face_angle = 0;

    ~mover_warp() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;

  private:
    bool reported = false;  // the "not warping" line is written once
};
