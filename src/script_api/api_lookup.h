// How the game functions reach the world: the world scripts may use (none while it waits
// for a requested deletion) and areas by exact name in it. Lookups log nothing; each game
// function writes its own report line.
#pragma once

#include <string>

#include "util/ref.h"
#include "world/world.h"

namespace game {

// cur_world, or null when there is none or its deletion is pending.
world* script_world();
// The first area of that name in the script world (closed ones included); empty when none.
ref<area> script_find_area(const std::string& name);
// Whether a is still what script_find_area finds under its name. A binding asks this after
// anything that may have run a script (a description's metamethods, a script function),
// since that script may have closed, cleaned away or replaced the area.
bool is_script_area(const ref<area>& a);

}  // namespace game
