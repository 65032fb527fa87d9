// Scripts reach files by name through Lua's io library, loadfile/dofile and require, which open
// with fopen (or dlopen): a named pipe there would hold the game until another program opened
// its other end, and /dev/zero would never end. These take a file only when it is a regular
// file, as every file the engine opens, in whatever mode fopen accepts ("rt" as "r"); anything
// else answers as a file that cannot be opened would, with a reason that says so and one "!"
// line naming it. Every other answer is Lua's own.
#pragma once

#include <string>

#include "lua.hpp"

// Replaces io.open, io.lines, io.input, io.output, loadfile, dofile and package.loadlib in L's
// globals, and require's searchers of files (regular_module_loaders.h); call after
// luaL_openlibs. Leaves the stack as it was.
void open_regular_file_io(lua_State* L);
// The one "!" line for a name that a script's `operation` refused as no regular file.
void report_not_regular(const char* operation, const std::string& name);
