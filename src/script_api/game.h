// The game's side of the one Lua state: registration of the game functions as Lua globals,
// the include-once registry LIB, the script libraries, and the message handler get_error
// that every protected call of the script interface uses. Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lua.hpp"
#include "script/protected_call.h"

namespace game {

// Registers the game functions in list order, creates LIB, runs the script libraries and
// keeps get_error; leaves exactly one value (get_error) more on the Lua stack.
void register_callbacks(lua_State* L);

// The names of all game functions, in registration order.
const std::vector<std::string_view>& game_function_names();
// Names of the list that no binding table provides yet; those are not registered.
std::vector<std::string> missing_game_functions();
// One text per binding whose name is not in the list or that two tables both bind.
std::vector<std::string> binding_problems();

}  // namespace game
