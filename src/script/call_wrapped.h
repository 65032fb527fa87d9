// The pass-through of a wrapper over one of Lua's own functions, held as the wrapper's first
// upvalue: after the wrapper's own checks, Lua's function gets the whole stack and its answers
// take the stack's place, so that the wrapper answers as Lua's own does.
#pragma once

#include "lua.hpp"

// Calls upvalue 1 of the running C function with the whole stack; the count of its answers, which
// are then the whole stack. A Lua error raised in it unwinds through the caller.
int call_wrapped(lua_State* L);
