// The listener state handed down every world update to the soundables, which attenuate
// their sounds by their distance from `position` (world coordinates). `ground` names the
// surfaces under a source for footsteps; an area being updated lends the world there, which
// answers from its current area, and it is null wherever no world is (footsteps then stay
// silent). Main thread only.
#pragma once

#include "audio/step_ground.h"
#include "util/vecco.h"

class sstate {
  public:
    virtual ~sstate() = default;
    vecco<double, 3> position{0.0, 0.0, 0.0};
    step_ground* ground = nullptr;
};
