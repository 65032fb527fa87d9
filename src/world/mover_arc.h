// The mover kind "arc": carries its sprite from where it stands at the first step with time in
// it to a target point along a parabola-like curve, by blending the sprite's velocity toward
// the wanted one: horizontally at most speed tiles per second, vertically toward the straight
// line's height plus a bulge of `height` at the middle. Once there it keeps steering onto the
// target and comes to rest through the blend.
#pragma once

#include "util/vecco.h"
#include "world/mover.h"

class mover_arc : public mover {
  public:
    double x = 0, y = 0, z = 0;  // the target point
    double speed = 1.0;          // along the straight line from start to target
    double height = 3.0;         // of the bulge at the middle, along +z (downward)
    double velocity_attenuation_alpha = 0.1;
    double bounce_attenuation_alpha = 0.1;
    bool started = false;
    vecco<double, 3> start;
    double progress = 0;  // share of the way done, 0 to 1
    double progress_rate = 0;

    void lua_init(lua_State* L) override;
    // A speed that is not above 0 (or not finite) does not advance: reported once.
    void apply(particle* body, double dt) override;

  private:
    bool speed_reported = false;
};
