// The kind "path": on its first step with time in it, asks the area's path finding for a
// path of tile centres to the destination, then moves from point to point at a number of
// points per second, turning toward its travel, and rests on the last point. Without a path
// it puts the sprite at the destination once. It never plans again.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "world/mover.h"

class mover_path : public mover {
  public:
    double speed = 0;
    double x = 0, y = 0, z = 0;
    bool disable_turning = false;
    double turn_rate = 8.0;
    double step_left = 0;
    double step_time = 0;
    std::vector<vecco<double, 3>> path;
    int index = 0;
    bool built = false;
    bool warped = false;
    // Read only when the path is built: kept after what every step reads.
    std::set<std::string> reqs;

    ~mover_path() override = default;
    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
    void build_path(const vecco<double, 3>& from, const vecco<double, 3>& to);
    // Round 0 the rest of what a step reads, round 1 the two points the next step moves between.
    void prefetch(int round) const override;

  private:
    // The "not moving" line is written once per mover, not once per step.
    bool reported = false;

    // False (reported once) for a speed under which a point takes no time or endless time,
    // or a start or destination that is no number.
    bool usable(const vecco<double, 3>& from);
};
