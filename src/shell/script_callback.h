// One engine-to-script callback through the call protocol: begin with the table and the
// function, push the arguments, call without results, end. A missing table or function is
// logged by the protocol and the call is skipped with the Lua stack untouched; a script
// error is logged by the protocol too. Main thread only.
#pragma once

#include <string>

#include "lua.hpp"
#include "script/game_call.h"

namespace script_callback {

inline void push(lua_State* L, double value) {
    lua_pushnumber(L, value);
}
inline void push(lua_State* L, int value) {
    lua_pushnumber(L, value);
}
inline void push(lua_State* L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
}
inline void push(lua_State* L, const std::string& text) {
    lua_pushlstring(L, text.data(), text.size());
}

// False when the protocol could not begin the call (no state, table or function).
template <class... Args>
bool call(lua_State* L, const char* table, const char* function, const Args&... args) {
    if (!L || game::call_begin(L, table, function) != 0) return false;
    (push(L, args), ...);
    game::call(L, static_cast<int>(sizeof...(Args)), 0);
    game::call_end(L);
    return true;
}

}  // namespace script_callback
