// Raw reads and writes of the toolkit's own Lua tables (the context globals and the element
// tables): no metamethod runs, so none can raise an error in the middle of the toolkit.
#pragma once

#include <string>

#include "lua.hpp"

namespace nisk {

// Pushes the global of that name, read raw.
inline void push_raw_global(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_rawget(L, LUA_GLOBALSINDEX);
}

// Pops the value on top into the global of that name, written raw.
inline void pop_into_raw_global(lua_State* L, const std::string& name) {
    lua_pushlstring(L, name.data(), name.size());
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

// Pushes t[key] of the table at index t, read raw; nil when t is not a table.
inline void push_raw_field(lua_State* L, int t, const std::string& key) {
    if (!lua_istable(L, t)) {
        lua_pushnil(L);
        return;
    }
    if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
    lua_pushlstring(L, key.data(), key.size());
    lua_rawget(L, t);
}

// Pops the value on top into t[key] of the table at index t (t counted before the pop);
// the value is dropped when t is not a table.
inline void pop_into_raw_field(lua_State* L, int t, const std::string& key) {
    if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
    if (!lua_istable(L, t)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_rawset(L, t);
}

}  // namespace nisk
