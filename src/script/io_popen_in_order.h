// A program that io.popen starts writes to the game's standard output and error directly, while
// the game's own earlier lines may still wait in the log's queue for a slow reader: they go out
// first, 2 s at the most, so that the program's output follows them, as a C program's fflush
// before popen() gives. The close of its file waits for it to end, and a read of it for its output:
// the readers of standard output and error are not judged meanwhile, since the program's output
// may fill those files whatever their readers do.
#pragma once

#include "lua.hpp"

// Replaces io.popen in L's globals with Lua's own, called once the log's queue is written out
// (log_program_starts); its answers stay Lua's. Call after luaL_openlibs. Leaves the
// stack as it was.
void open_io_popen_in_order(lua_State* L);
// Whether the value at `index` is a file that io.popen above made, whose close and reads wait for
// its program. Leaves the stack as it was.
bool is_program_file(lua_State* L, int index);
// Whether any io.popen file above, in any state, may be open: while none is, no read is of a
// program's output.
bool program_files_may_be_open();
