// The kind "line": heads for a point (or along a direction) at a speed, blending the velocity
// toward the wanted one, with its own vertical speed under gravity, turning toward its step
// and never moving a particle that lies more than 2 below the ground. It never ends by itself.
#pragma once

#include "world/mover.h"

class mover_line : public mover {
  public:
    double x = 0, y = 0, z = 0;
    bool direction_flag = false;
    double speed = 1.0;
    bool disable_turning = false;
    bool disable_altitude = false;
    double velocity_attenuation_alpha = 0.1;
    double vz = 0;
    double gravity = 0;

    ~mover_line() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;

  private:
    vecco<double, 3> wanted_velocity(const vecco<double, 3>& p, double dt) const;
};
