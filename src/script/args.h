// The one way a game function reads its arguments, by position, so that every binding
// answers the same mistake the same way. Text follows Lua's optional-string rule (absent or
// nil gives the fallback, a number its text form, any other type raises Lua's argument
// error); a plain number reads as 0 when absent or not convertible; a number or integer
// with a default raises Lua's argument error only for a present value that is no number;
// a flag follows Lua's truth rule (or, where a row says so, only a boolean true sets it);
// integers stored from numbers go through to_int_clamped.
#pragma once

#include <cmath>
#include <string>

#include "lua.hpp"
#include "util/to_int.h"

namespace game {

inline std::string text_arg(lua_State* L, int index, const char* fallback = "") {
    std::size_t length = 0;
    const char* text = luaL_optlstring(L, index, fallback, &length);
    return std::string(text, length);
}

inline double number_arg(lua_State* L, int index) {
    return lua_tonumber(L, index);
}

inline double number_arg_or(lua_State* L, int index, double fallback) {
    return luaL_optnumber(L, index, fallback);
}

// A number stored into an integer: truncated toward zero, NaN as 0, clamped to int.
inline int int_arg(lua_State* L, int index) {
    return to_int_clamped(lua_tonumber(L, index));
}

inline int int_arg_or(lua_State* L, int index, int fallback) {
    return to_int_clamped(luaL_optnumber(L, index, fallback));
}

inline bool flag_arg(lua_State* L, int index) {
    return lua_toboolean(L, index) != 0;
}

// A flag that only a boolean true sets, for the rows that say so: numbers and texts read false.
inline bool true_arg(lua_State* L, int index) {
    return lua_isboolean(L, index) && lua_toboolean(L, index);
}

// An integer with a default by Lua's own number-to-integer rule: the nearest integer, and
// halfway between two the even one (2.5 gives 2, 3.5 gives 4), unlike int_arg_or.
inline int rounded_int_arg_or(lua_State* L, int index, int fallback) {
    return to_int_clamped(std::nearbyint(luaL_optnumber(L, index, fallback)));
}

// True when the argument is a table; absent, nil or any other value reads as no table.
inline bool table_arg(lua_State* L, int index) {
    return lua_istable(L, index);
}

// A description table for a factory, which reads the stack top: true when the last argument
// is a table and sits at position index or later.
inline bool last_table_arg(lua_State* L, int index) {
    return lua_gettop(L) >= index && lua_istable(L, -1);
}

}  // namespace game
