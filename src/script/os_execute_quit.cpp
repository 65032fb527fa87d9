#include "script/os_execute_quit.h"

#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include "util/log.h"
#include "util/shell_command.h"

namespace {

// Upvalue: a userdata that holds the hooks. Lua 5.1's os.execute pushes what system() answers;
// so does this.
int os_execute_quit(lua_State* L) {
    const char* command = luaL_optstring(L, 1, nullptr);
    // Without a command, os.execute only asks whether there is a shell: its answer is no status.
    if (command == nullptr) {
        lua_pushinteger(L, run_shell_command(nullptr));
        return 1;
    }
    os_execute_hooks hooks{};
    std::memcpy(&hooks, lua_touserdata(L, lua_upvalueindex(1)), sizeof hooks);
    int status = 0;
    {
        // The program writes to descriptors 1 and 2 directly: the game's earlier lines, which may
        // still wait in the log's queue for a slow reader, go out first, as a C program's fflush
        // before system() gives, and the log's writers stop at a line end while it runs.
        const log_program_starts program;
        hooks.starts();
        status = run_shell_command(command);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) hooks.interrupted();
    lua_pushinteger(L, status);
    return 1;
}

}  // namespace

void open_os_execute_quit(lua_State* L, const os_execute_hooks& hooks) {
    lua_getglobal(L, "os");
    std::memcpy(lua_newuserdata(L, sizeof hooks), &hooks, sizeof hooks);
    lua_pushcclosure(L, os_execute_quit, 1);
    lua_setfield(L, -2, "execute");
    lua_pop(L, 1);
}
