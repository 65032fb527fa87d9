// A named background process of an area: advanced once per game step by the area's update and
// read by scripts through push_state. The base is the kind "none", which does nothing and
// reports an empty table. Held through ref<simulation> by its area; main thread only.
#pragma once

#include <string>
#include <vector>

#include "lua.hpp"
#include "util/ref.h"

class simulation {
  public:
    std::string name;  // names need not be unique
    // Set by a script to drop the simulation at its area's next update; a deleted simulation
    // is no longer found by name.
    bool deleted = false;

    simulation() = default;
    virtual ~simulation() = default;

    // Reads the kind's keys from the description table on top of the stack.
    virtual void lua_init(lua_State* L) { (void)L; }
    virtual void update(double dt) { (void)dt; }
    // Pushes exactly one value describing the current state.
    virtual void push_state(lua_State* L) { lua_newtable(L); }
};

// A simulation of that name from the description on top of the stack, which stays there; an
// empty handle, with its report line, for a value that is no table or an unknown "type" word.
ref<simulation> generate_simulation(const std::string& name, lua_State* L);
// The "type" words of the simulation kinds in table order, "none" not included.
std::vector<std::string> simulation_kind_words();
