#include "script/io_popen_in_order.h"

#include <atomic>
#include <cstdio>

#include "script/call_wrapped.h"
#include "util/log.h"

namespace {

// Lua's own close of a program's file (pclose), which waits for the program to end. Lua's io
// library calls a file's close from its environment's "__close" as a plain C function, without
// upvalues: every io.popen file has the same one.
lua_CFunction lua_pclose_file = nullptr;

// The io.popen files given the close below and not closed yet. Lua's io library closes a file
// once, through its environment's "__close", whether a script closes it or the collector does.
std::atomic<int> program_files_open{0};

// The close of an io.popen file: the game waits for the program, whose output may fill the game's
// standard output meanwhile, so the reader's time stands still until it ends.
int close_program_waited(lua_State* L) {
    // Only an open file is closed, and so uncounted: a script may call this "__close" itself,
    // through the debug library, with anything, where Lua's own would hand a closed file's null
    // to pclose. Never below none, for a file that a script gave this environment.
    auto* file = static_cast<std::FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (*file == nullptr) return luaL_error(L, "attempt to use a closed file");
    int open = program_files_open.load(std::memory_order_relaxed);
    while (open > 0 && !program_files_open.compare_exchange_weak(open, open - 1)) {
    }
    const log_program_waited waited;
    return lua_pclose_file(L);
}

// The environment every io.popen file is given: "__close" is close_program_waited.
char program_file_environment;

// Gives the program's file at `index` the close above, keeping Lua's own for it.
void close_waits_for_program(lua_State* L, int index) {
    if (!lua_isuserdata(L, index)) return;
    lua_getfenv(L, index);
    lua_getfield(L, -1, "__close");
    const lua_CFunction own = lua_tocfunction(L, -1);
    lua_pop(L, 2);
    if (own == nullptr || own == close_program_waited) return;
    lua_pclose_file = own;
    lua_pushlightuserdata(L, &program_file_environment);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushcfunction(L, close_program_waited);
        lua_setfield(L, -2, "__close");
        lua_pushlightuserdata(L, &program_file_environment);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_setfenv(L, index);
    program_files_open.fetch_add(1, std::memory_order_relaxed);
}

// Upvalue: Lua's own io.popen, run in this call with its environment, the one its files get (how
// they close).
int io_popen_in_order(lua_State* L) {
    // Checked here as Lua's own checks them, so that a wrong argument waits for nothing.
    luaL_checkstring(L, 1);
    luaL_optstring(L, 2, "r");
    int answers = 0;
    {
        // Until the program has started: a Lua error unwinds through it.
        const log_program_starts program;
        answers = call_wrapped(L);
    }
    // The file, or nil and why not.
    close_waits_for_program(L, lua_gettop(L) - answers + 1);
    return answers;
}

}  // namespace

bool is_program_file(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA) return false;
    lua_getfenv(L, index);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "__close");
    const bool program = lua_tocfunction(L, -1) == close_program_waited;
    lua_pop(L, 2);
    return program;
}

void open_io_popen_in_order(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "io");
    lua_getfield(L, -1, "popen");
    if (lua_iscfunction(L, -1)) {
        push_wrapper(L, io_popen_in_order, 1);
        lua_setfield(L, -2, "popen");
    }
    lua_settop(L, top);
}

bool program_files_may_be_open() {
    return program_files_open.load(std::memory_order_relaxed) > 0;
}
