// A program that io.popen starts writes to the game's standard output and error directly, while
// the game's own earlier lines may still wait in the log's queue for a slow reader: they go out
// first, 2 s at the most, so that the program's output follows them, as a C program's fflush
// before popen() gives. The close of its file waits for it to end: the reader of standard output
// is not judged meanwhile, since the program's output may fill that file whatever the reader does.
#pragma once

#include "lua.hpp"

// Replaces io.popen in L's globals with Lua's own, called once the log's queue is written out
// (log_program_starts); its answers stay Lua's. Call after luaL_openlibs. Leaves the
// stack as it was.
void open_io_popen_in_order(lua_State* L);
