// The mover kind "follow": walks its sprite in the footsteps of a leader sprite of the same
// area, keeping for good the path distance it had on the first step that found the leader
// apart from it. The leader's followed point is recorded in a ring of resolution + 1 trail
// points, one whenever it has moved more than a resolution-th of that distance.
#pragma once

#include <string>
#include <vector>

#include "util/vecco.h"
#include "world/mover.h"

class mover_follow : public mover {
  public:
    static constexpr int min_resolution = 1;
    static constexpr int max_resolution = 1024;

    std::string follow_sprite;
    vecco<double, 3> offset;  // the followed point, in the leader's turned frame
    int resolution = 5;       // trail segments, 1 to 1024
    int head = 0;             // slot of the newest trail point
    std::vector<vecco<double, 3>> trail;
    double follow_distance = 0;
    double spacing = 0;  // follow_distance / resolution

    void lua_init(lua_State* L) override;
    // Skips a step of no time. The velocity it leaves is the step's speed in all three
    // components, (s, s, s), not a direction.
    void apply(particle* body, double dt) override;

  private:
    void make_trail(const vecco<double, 3>& me, const vecco<double, 3>& target);
};
