// Lua's print writes its text and its line end in separate writes to C stdio's stdout, which the
// game hands to the log's queue unbuffered: two additions, each taken or refused apart, so a
// refused print would count as two missed lines. This print writes each line in one addition,
// queued or refused whole. What it writes is Lua's own: each argument through the global
// `tostring`, a tab between two, a line end after the last, and each text up to a zero byte, as
// Lua's fputs takes it.
#pragma once

#include "lua.hpp"

// Replaces print in L's globals; call after luaL_openlibs. Leaves the stack as it was.
void open_whole_line_print(lua_State* L);
