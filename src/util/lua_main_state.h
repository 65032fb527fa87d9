// The main Lua state of a script host. A lua_State* handed to a C function may be a
// coroutine's, which the collector frees once no script holds it; whatever keeps a state past
// the call keeps the main one instead. Lua 5.1 has no slot for it, so the host records it in
// its registry when it starts, where every thread of that state finds it.
#pragma once

#include "lua.hpp"

// Records L as the main state of its host; call it with the main state itself.
void keep_main_lua_state(lua_State* L);
// The main state recorded for L's host; L itself when none was recorded.
lua_State* main_lua_state(lua_State* L);
