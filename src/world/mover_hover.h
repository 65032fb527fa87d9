// The mover kind "hover": sets its sprite's height outright to a base altitude plus a sum of
// sine waves, whose phases it advances; x, y and the velocity are left to other kinds.
#pragma once

#include <vector>

#include "world/mover.h"

class mover_hover : public mover {
  public:
    struct layer {
        double rate = 0;   // radians per second
        double range = 0;  // amplitude, tiles
        double phase = 0;  // current angle, radians
    };

    double base_altitude = 0;  // absolute z
    std::vector<layer> layers;

    // "layers" that is no table, and elements of it that are no tables, are reported and
    // left out.
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
