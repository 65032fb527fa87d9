// Builds movers from their Lua descriptions: the "type" word picks the kind from one ordered
// table, the new mover is bound to its area and then reads the rest of the table. Kinds that
// hold other movers (the union) build them here too, so nesting is bounded in one place.
#pragma once

#include <string>
#include <vector>

#include "lua.hpp"
#include "util/ref.h"
#include "world/mover.h"

class area;

// The mover that the table on top of the stack describes, bound to a; an empty handle with a
// report line when the value is no table, the word is no kind, or descriptions nest too deep.
// The stack is unchanged on return.
ref<mover> generate_mover(area* a, lua_State* L);

// The type words in the order the factory tests them, "none" first.
std::vector<std::string> mover_type_words();
