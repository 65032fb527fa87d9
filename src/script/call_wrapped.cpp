/*
 * Calls an upvalue's C function within the running call, and builds wrapper closures that carry
 * the wrapped function's environment.
 */
#include "script/call_wrapped.h"

int call_wrapped(lua_State* L, int upvalue) {
    return lua_tocfunction(L, lua_upvalueindex(upvalue))(L);
}

void push_wrapper(lua_State* L, lua_CFunction wrapper, int upvalues) {
    lua_getfenv(L, -upvalues);
    lua_insert(L, -upvalues - 1);
    lua_pushcclosure(L, wrapper, upvalues);
    lua_insert(L, -2);
    lua_setfenv(L, -2);
}
