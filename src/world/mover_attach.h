// The mover kind "attach": holds its sprite rigidly at an offset from a leader sprite of the
// same area, the offset turning with the leader's facing. The leader is looked up by name on
// every step; while it is missing the sprite is left alone. Acts also at dt = 0, so the sprite
// snaps into place when the mover is set.
#pragma once

#include <string>

#include "util/vecco.h"
#include "world/mover.h"

class mover_attach : public mover {
  public:
    std::string attach_sprite;
    bool attach_sway_flag = false;  // the leader's velocity also becomes the sway force
    vecco<double, 3> offset;        // in the leader's own turned frame
    double angle_delta = 0;         // added to the leader's facing
    bool disable_facing = false;

    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
};
