#include "script/os_execute_quit.h"

#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include "util/log.h"

namespace {

// Upvalues: Lua's own os.execute, and a userdata that holds the function to call.
int os_execute_quit(lua_State* L) {
    // Checked here, so that a wrong argument is named as os.execute's. Without a command,
    // os.execute only asks whether there is a shell: its answer is no status.
    const bool ran = luaL_optstring(L, 1, nullptr) != nullptr;
    // The program writes to descriptors 1 and 2 directly: the game's earlier lines, which may
    // still wait in the log's queue for a slow reader, go out first, as a C program's fflush
    // before system() gives.
    if (ran) log_standard_streams_drain();
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 1, 1);
    if (ran && lua_type(L, -1) == LUA_TNUMBER) {
        const int status = static_cast<int>(lua_tointeger(L, -1));
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
            void (*interrupted)() = nullptr;
            std::memcpy(&interrupted, lua_touserdata(L, lua_upvalueindex(2)), sizeof interrupted);
            interrupted();
        }
    }
    return 1;
}

}  // namespace

void open_os_execute_quit(lua_State* L, void (*interrupted)()) {
    lua_getglobal(L, "os");
    lua_getfield(L, -1, "execute");
    std::memcpy(lua_newuserdata(L, sizeof interrupted), &interrupted, sizeof interrupted);
    lua_pushcclosure(L, os_execute_quit, 2);
    lua_setfield(L, -2, "execute");
    lua_pop(L, 1);
}
