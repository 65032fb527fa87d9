#include "util/lua_main_state.h"

namespace {

// Its address is the registry key of the recorded main state.
const char main_state_key = 0;

}  // namespace

void keep_main_lua_state(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&main_state_key));
    lua_pushlightuserdata(L, L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

lua_State* main_lua_state(lua_State* L) {
    if (!L) return L;
    lua_pushlightuserdata(L, const_cast<char*>(&main_state_key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* kept = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return kept ? kept : L;
}
