#include "script/io_popen_in_order.h"

#include "util/log.h"

namespace {

// Upvalue: Lua's own io.popen, which keeps the io library's environment (how its files close).
int io_popen_in_order(lua_State* L) {
    // Checked here as Lua's own checks them, so that a wrong argument is named as io.popen's and
    // waits for nothing.
    luaL_checkstring(L, 1);
    luaL_optstring(L, 2, "r");
    {
        // Until the program has started: a Lua error unwinds through it.
        const log_program_starts program;
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    }
    return lua_gettop(L);
}

}  // namespace

void open_io_popen_in_order(lua_State* L) {
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "popen");
    lua_pushcclosure(L, io_popen_in_order, 1);
    lua_setfield(L, -2, "popen");
    lua_pop(L, 1);
}
