// The mover kind "union": applies a list of child movers in order, each with the same particle
// and step, so that a walking sprite is a motion kind followed by the collision kind. Children
// are built by the mover factory in the union's area; a child that cannot be built is reported
// and left out. The factory bounds how deep unions nest, so one that contains itself ends.
#pragma once

#include <vector>

#include "util/ref.h"
#include "world/mover.h"

class mover_union : public mover {
  public:
    std::vector<ref<mover>> movers;  // never an empty handle

    void lua_init(lua_State* L) override;
    void apply(particle* body, double dt) override;
    // The children act in the union's area, also after the sprite moved to another.
    void init(area* a) override;
    // Round 0 the list, 1 the children's shared blocks, 2 the children, then their own rounds.
    void prefetch(int round) const override;
};
