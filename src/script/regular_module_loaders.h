// require's searchers for Lua and C modules look through package.path and package.cpath with
// fopen and then load the first file they can open: a named pipe there would hold the game
// until another program opened its other end, and a link to /dev/null would load as an empty
// module. These search the same templates, take a module file only when it is a regular file,
// and hand it to Lua's own searcher, which loads it as before; a pipe or a device is passed
// over as a missing file is, named in require's message and in one "!" line.
#pragma once

#include "lua.hpp"

// Wraps package.loaders[2] to [4] (Lua files, C libraries, C libraries by their root name) of
// L; call after luaL_openlibs. Leaves the stack as it was.
void open_regular_module_loaders(lua_State* L);
