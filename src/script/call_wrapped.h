// The pass-through of a wrapper over one of Lua's own C functions: after the wrapper's own checks,
// Lua's function runs in the wrapper's own call, on its stack, as if the script had called it. So
// it answers as Lua's own does, and an error it raises names the function and the script's line
// (called from C, it would name neither: its caller would be the wrapper, which has no line).
// Running in the wrapper's call, it reads the wrapper's upvalues and environment as its own: the
// wrapped function reads no upvalue (Lua's own io and os functions read none), or the wrapper
// holds the same ones (Lua's line iterators), and the wrapper has its environment, where Lua's io
// functions find the default files and which the files they make are given (how they close).
#pragma once

#include "lua.hpp"

// Runs the C function at `upvalue` of the running C function in its call, on the stack as it
// is; its count of answers, which are at the top of the stack. A Lua error raised in it unwinds
// through the caller.
int call_wrapped(lua_State* L, int upvalue = 1);
// Pushes `wrapper` as a C closure whose upvalues are the function `upvalues` places below the top
// and the values above it, all popped, and whose environment is that function's.
void push_wrapper(lua_State* L, lua_CFunction wrapper, int upvalues);
