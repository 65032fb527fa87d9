// Loading of game scripts by name through the one resource loader: "game/" + name + ".lua"
// for scripts, "game/lib/" + name + ".lua" for script libraries. include and lib run a
// script once per Lua state (recorded in the global table LIB after an error-free run);
// dofile runs it every time. Errors are logged, never raised. Main thread only.
#pragma once

#include <string>

#include "lua.hpp"

namespace game {

void include(lua_State* L, const std::string& name);
void lib(lua_State* L, const std::string& name);
void dofile(lua_State* L, const std::string& name);

// The Lua bindings of the three.
int script_lib(lua_State* L);
int script_include(lua_State* L);
int script_dofile(lua_State* L);

}  // namespace game
