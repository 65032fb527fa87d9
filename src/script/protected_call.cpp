#include "script/protected_call.h"

namespace game {

int call_error_fn_id = 0;
registered_handler registered_error_handler;

namespace {

// Its address is the registry key under which each state keeps its handler.
const char error_handler_key = 0;

int get_field_unprotected(lua_State* L) {
    lua_gettable(L, 1);
    return 1;
}

}  // namespace

void keep_error_handler(lua_State* L) {
    call_error_fn_id = lua_gettop(L);
    registered_error_handler.state = L;
    registered_error_handler.function = lua_isfunction(L, -1) ? lua_topointer(L, -1) : nullptr;
    lua_pushlightuserdata(L, const_cast<char*>(&error_handler_key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

int protected_call_pushing_handler(lua_State* L, int nargs, int nresults) {
    const int function_index = lua_gettop(L) - nargs;
    lua_pushlightuserdata(L, const_cast<char*>(&error_handler_key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_insert(L, function_index);
    int handler = lua_isfunction(L, function_index) ? function_index : 0;
    int status = lua_pcall(L, nargs, nresults, handler);
    lua_remove(L, function_index);
    return status;
}

int protected_get_field(lua_State* L, int t, std::string_view key) {
    // Plain tables are read raw: the same answer as an indexed read, and it cannot raise.
    // This is the path of every engine-to-script call, so it asks each thing once.
    if (lua_type(L, t) == LUA_TTABLE) {
        bool relative = t < 0 && t > LUA_REGISTRYINDEX;
        lua_pushlstring(L, key.data(), key.size());
        lua_rawget(L, relative ? t - 1 : t);
        int type = lua_type(L, -1);
        if (type != LUA_TNIL || !lua_getmetatable(L, relative ? t - 1 : t)) return type;
        lua_pop(L, 2);
    }
    return protected_index_field(L, t, key);
}

int protected_index_field(lua_State* L, int t, std::string_view key) {
    if (t < 0 && t > LUA_REGISTRYINDEX) t = lua_gettop(L) + t + 1;
    lua_pushcfunction(L, get_field_unprotected);
    lua_pushvalue(L, t);
    lua_pushlstring(L, key.data(), key.size());
    if (lua_pcall(L, 2, 1, 0) == 0) return lua_type(L, -1);
    lua_pop(L, 1);
    return LUA_TNONE;
}

std::string error_text(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return std::string(text, length);
    }
    return std::string("(error object is a ") + luaL_typename(L, index) + " value)";
}

}  // namespace game
