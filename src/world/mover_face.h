// The kind "face": turns the facing toward a compass word, an angle in turns, a point or a
// sprite of the same area (looked up by name on every step), at a rate or at once. It keeps
// the last angle it worked out, so a sprite that vanishes is still faced where it stood.
#pragma once

#include <string>

#include "world/mover.h"

class mover_face : public mover {
  public:
    double turn_rate = 2.0;
    double target_angle = 0;
    std::string sprite;
    vecco<double, 3> face_position;
    bool warp_flag = false;
    double angle_delta = 0;

    ~mover_face() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;

  private:
    // The angle from p toward the point; false when p stands on it.
    bool angle_toward(const vecco<double, 3>& p, const vecco<double, 3>& point);
};
