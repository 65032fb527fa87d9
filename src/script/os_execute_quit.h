// Lua's os.execute runs its program through the C library's system(), which ignores SIGINT in
// the game while the program runs: a terminal's Ctrl-C, which goes to the game and its program
// alike, ends the program and leaves the game as if nothing had been asked. The program's end by
// SIGINT is what is left of that Ctrl-C, and is handed to the layer that turns it into a quit.
// The program starts once the game's earlier lines are out (log_standard_streams_drain), so that
// its output follows them.
#pragma once

#include "lua.hpp"

// Replaces os.execute in L's globals with Lua's own, which then calls `interrupted` when the
// program ended by SIGINT; its answer stays Lua's. Call after luaL_openlibs. Leaves the stack as
// it was.
void open_os_execute_quit(lua_State* L, void (*interrupted)());
