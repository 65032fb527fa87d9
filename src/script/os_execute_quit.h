// os.execute runs its program as the C library's system() does and answers as Lua's own, but the
// game keeps its SIGINT handler meanwhile (util/shell_command.h), where system() would ignore
// SIGINT: a SIGINT sent to the game alone is its quit, taken when the program has ended. A
// terminal's Ctrl-C goes to the game and its program alike; the program's end by SIGINT is handed
// to the layer that turns it into a quit, which takes it as the one quit that Ctrl-C asked for.
// The program starts once the game's earlier lines are out, or 2 s at most (log_program_starts),
// and the log writes nothing while it runs, so that its output lands between whole lines.
#pragma once

#include "lua.hpp"

// What the layer above is told of a program that os.execute runs; main thread.
struct os_execute_hooks {
    // The program is about to start.
    void (*starts)();
    // The program ended by SIGINT.
    void (*interrupted)();
};

// Replaces os.execute in L's globals; call after luaL_openlibs. Leaves the stack as it was.
void open_os_execute_quit(lua_State* L, const os_execute_hooks& hooks);
