// The one way a game function reads its arguments, by position, so that every binding
// answers the same mistake the same way. Text follows Lua's optional-string rule (absent or
// nil gives the fallback, a number its text form, any other type raises Lua's argument
// error); a plain number reads as 0 when absent or not convertible; a number or integer
// with a default raises Lua's argument error only for a present value that is no number;
// a flag follows Lua's truth rule (or, where a row says so, only a boolean true sets it);
// integers stored from numbers go through to_int_clamped. A number the engine stores and
// must keep finite (a coordinate, an altitude) is read with finite_arg or finite_int_args.
#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "lua.hpp"
#include "util/log.h"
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

// A number that must be finite where it goes (a coordinate, an altitude): NaN, the
// infinities and values beyond limit (the largest float, for what is kept as a float) are
// refused with one "!" line naming the function, and false, after which the binding changes
// nothing; absent or not convertible reads as 0, as for number_arg.
inline bool finite_arg(lua_State* L, int index, const char* who, double& value,
                       double limit = std::numeric_limits<double>::max()) {
    const double number = lua_tonumber(L, index);
    if (std::isfinite(number) && std::fabs(number) <= limit) {
        value = number;
        return true;
    }
    log_report('!', "script ", who, " warning: argument ", index,
               " is not a finite number, nothing done");
    return false;
}

// Cell coordinates from argument first on, one per pointer, each refused as finite_arg does
// (a NaN would otherwise become cell 0 and change a cell nobody named), then made integers
// as int_arg makes them; false at the first one refused.
inline bool finite_int_args(lua_State* L, int first, const char* who,
                            std::initializer_list<int*> cells) {
    int index = first;
    for (int* cell : cells) {
        double number = 0;
        if (!finite_arg(L, index++, who, number)) return false;
        *cell = to_int_clamped(number);
    }
    return true;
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
