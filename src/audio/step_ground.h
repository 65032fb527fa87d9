// What footsteps need of the ground: the step-sample name of the surface at a point. The
// audio sits below the world, so the world answers through this interface (the world
// implements it) instead of being included here. Main thread only.
#pragma once

#include <string>

#include "util/vecco.h"

class step_ground {
  public:
    virtual ~step_ground() = default;
    // The step-sample or footstep-profile name of the surface at `position`; "" for air or a
    // surface whose terrain, grid or sprite is not found.
    virtual std::string step_sample_at(const vecco<double, 3>& position) const = 0;
};
