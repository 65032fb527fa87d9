// The kind "collide": walks the movement since the previous step again, in steps of at most
// half a tile, against the area's blocking altitudes, holding the body 0.1 inside a cell whose
// neighbour is too high or too low (and off the corner of a blocked diagonal), and sets it on
// the ground of the cell it ends in. It moves nothing itself: it follows the kinds that do.
#pragma once

#include <set>
#include <string>

#include "world/mover.h"

class mover_collide : public mover {
  public:
    // A walk longer than this many half tiles (a sprite placed far away by a script) is cut
    // to that length, so one update stays bounded and no step is longer than half a tile.
    static constexpr int max_steps = 256;

    ~mover_collide() override = default;
    void apply(particle* body, double dt) override;

    // How many equal steps walk a movement of this length: ceil(2 length), at least one.
    static int step_count(double length);

  private:
    void step(vecco<double, 3>& q, const vecco<double, 3>& d, const std::set<std::string>& reqs);
};
