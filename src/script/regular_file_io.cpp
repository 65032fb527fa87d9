#include "script/regular_file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "script/call_wrapped.h"
#include "script/fopen_mode.h"
#include "script/regular_module_loaders.h"
#include "util/log.h"
#include "util/regular_file.h"

namespace {

// fopen's own stream, wide in the mode's charset, over a regular file already taken: the
// descriptor reopened through /proc with the script's mode, less the 'x' its open has honoured.
FILE* wide_stream(int fd, const char* mode) {
    std::string reopening = mode;
    for (std::size_t i = 1; i < 7 && i < reopening.size(); ++i)
        if (reopening[i] == 'x') reopening[i] = 'b';
    return std::fopen(("/proc/self/fd/" + std::to_string(fd)).c_str(), reopening.c_str());
}

// io.open: the descriptor taken by open_regular_file, with the flags fopen would use for the
// mode, becomes the Lua file. Failures other than a pipe or a device, and modes fopen refuses,
// go to Lua's own io.open, so their answers stay as they were (a folder opens for reading
// there, as fopen allows). Runs with the io library's environment, so the file it makes closes
// as the library's own files do.
int regular_io_open(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    const char* mode = luaL_optstring(L, 2, "r");
    if (const std::optional<fopen_mode> how = read_fopen_mode(mode)) {
        const regular_file taken = open_regular_file(name, how->flags);
        if (taken.not_regular) {
            report_not_regular("io.open", name);
            lua_pushnil(L);
            lua_pushfstring(L, "%s: %s", name, taken.reason().c_str());
            lua_pushinteger(L, ENXIO);
            return 3;
        }
        if (taken.is_open()) {
            FILE** file = static_cast<FILE**>(lua_newuserdata(L, sizeof(FILE*)));
            *file = nullptr;
            luaL_getmetatable(L, LUA_FILEHANDLE);
            lua_setmetatable(L, -2);
            *file = how->wide ? wide_stream(taken.fd, mode) : fdopen(taken.fd, how->plain);
            const int error = errno;
            if (how->wide || !*file) ::close(taken.fd);
            if (*file) return 1;
            lua_pushnil(L);
            lua_pushfstring(L, "%s: %s", name, std::strerror(error));
            lua_pushinteger(L, error);
            return 3;
        }
    }
    return call_wrapped(L);
}

// io.lines, io.input, io.output, loadfile, dofile, package.loadlib: a name that is a pipe or a
// device is refused as the function refuses a file it cannot open; anything else goes to Lua's
// own. Upvalues: the function, the open(2) flags its fopen (or dlopen) uses, and how it answers
// a refusal (0: raises an argument error, 1: returns nil and a message, 2: raises the message,
// 3: returns nil, a message and "open").
int regular_name_guard(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) {
        const char* name = lua_tostring(L, 1);
        const int flags = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
        const regular_file taken = open_regular_file(name, flags);
        if (taken.is_open()) ::close(taken.fd);
        if (taken.not_regular) {
            const char* operation = lua_tostring(L, lua_upvalueindex(4));
            report_not_regular(operation, name);
            switch (lua_tointeger(L, lua_upvalueindex(3))) {
                case 0:
                    lua_pushfstring(L, "%s: %s", name, taken.reason().c_str());
                    return luaL_argerror(L, 1, lua_tostring(L, -1));
                case 1:
                    lua_pushnil(L);
                    lua_pushfstring(L, "cannot open %s: %s", name, taken.reason().c_str());
                    return 2;
                case 2:
                    lua_pushfstring(L, "cannot open %s: %s", name, taken.reason().c_str());
                    return lua_error(L);
                default:
                    lua_pushnil(L);
                    lua_pushfstring(L, "%s: %s", name, taken.reason().c_str());
                    lua_pushliteral(L, "open");
                    return 3;
            }
        }
    }
    return call_wrapped(L);
}

// Replaces table[name] (the table at the top of the stack) by the guard over it.
void guard(lua_State* L, const char* name, int flags, int refusal, const char* operation) {
    lua_getfield(L, -1, name);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushinteger(L, flags);
    lua_pushinteger(L, refusal);
    lua_pushstring(L, operation);
    push_wrapper(L, regular_name_guard, 4);
    lua_setfield(L, -2, name);
}

}  // namespace

void report_not_regular(const char* operation, const std::string& name) {
    log_report('!', "script ", operation, " warning: ``", name,
               "'' is not a regular file; it is left as it is");
}

void open_regular_file_io(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "open");
        if (lua_iscfunction(L, -1)) {
            push_wrapper(L, regular_io_open, 1);
            lua_setfield(L, -2, "open");
        } else {
            lua_pop(L, 1);
        }
        guard(L, "lines", O_RDONLY, 0, "io.lines");
        guard(L, "input", O_RDONLY, 0, "io.input");
        guard(L, "output", O_WRONLY | O_CREAT | O_TRUNC, 0, "io.output");
    }
    lua_pop(L, 1);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    guard(L, "loadfile", O_RDONLY, 1, "loadfile");
    guard(L, "dofile", O_RDONLY, 2, "dofile");
    lua_settop(L, top);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) guard(L, "loadlib", O_RDONLY, 3, "package.loadlib");
    lua_settop(L, top);
    open_regular_module_loaders(L);
}
