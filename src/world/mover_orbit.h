// The mover kind "orbit": circles a fixed point or a sprite of the same area, easing its
// radius and height toward set values, by blending the sprite's velocity toward the one that
// reaches the next point of the circle. Takes its start values (angle, radius, height) from the
// sprite's place at the first step with time in it.
#pragma once

#include <string>

#include "util/vecco.h"
#include "world/mover.h"

class mover_orbit : public mover {
  public:
    bool started = false;
    vecco<double, 3> center;  // circled while center_sprite names no sprite
    std::string center_sprite;
    double theta = 0;  // current angle around the centre
    double theta_rate = 1.5707963267948966;
    double range = 0;  // current radius
    double range_base = 5.0;
    double range_rate = 2.5;
    double altitude = 0;  // current absolute z
    double altitude_base = -1.0;
    double altitude_rate = 1.0;
    double velocity_attenuation_alpha = 0.5;
    double face_attenuation_alpha = 0.5;
    bool face_center_flag = false;

    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
