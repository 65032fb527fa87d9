// Scripts reach files by name through Lua's io library and loadfile/dofile, which open with
// fopen: a named pipe there would hold the game until another program opened its other end,
// and /dev/zero would never end. These take a file only when it is a regular file, as every
// file the engine opens; anything else answers as a file that cannot be opened would, with a
// reason that says so and one "!" line naming it. Every other answer is Lua's own.
#pragma once

#include "lua.hpp"

// Replaces io.open, io.lines, io.input, io.output, loadfile and dofile in L's globals; call
// after luaL_openlibs. Leaves the stack as it was.
void open_regular_file_io(lua_State* L);
