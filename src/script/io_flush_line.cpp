#include "script/io_flush_line.h"

#include <cstdio>
#include <optional>

#include "script/call_wrapped.h"
#include "script/io_popen_in_order.h"
#include "util/log.h"

namespace {

// The io library's environment holds its default input and output files at these.
constexpr int default_input = 1;
constexpr int default_output = 2;

bool is_file(lua_State* L, int index) {
    if (!lua_getmetatable(L, index)) return false;
    luaL_getmetatable(L, LUA_FILEHANDLE);
    const bool file = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return file;
}

// The stream of the io library's file at `index`; null once closed.
std::FILE* stream_at(lua_State* L, int index) {
    return *static_cast<std::FILE**>(lua_touserdata(L, index));
}

// A method's file, with the errors of Lua's own check.
std::FILE* method_file(lua_State* L) {
    std::FILE* stream = *static_cast<std::FILE**>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (stream == nullptr) luaL_error(L, "attempt to use a closed file");
    return stream;
}

// The default input or output file, with the error of Lua's own look-up; upvalue 2 is the io
// library's environment.
std::FILE* default_file(lua_State* L, int which) {
    lua_rawgeti(L, lua_upvalueindex(2), which);
    std::FILE* stream = stream_at(L, -1);
    lua_pop(L, 1);
    if (stream == nullptr)
        luaL_error(L, "standard %s file is closed", which == default_input ? "input" : "output");
    return stream;
}

// The game's standard output and error are the log's streams (util/log_script_stream.h), which
// the io library's io.stdout and io.stderr hold.
bool is_standard_output(std::FILE* stream) {
    return stream == stdout || stream == stderr;
}

// Upvalues: Lua's io.flush, the io library's environment.
int io_flush(lua_State* L) {
    const bool standard = is_standard_output(default_file(L, default_output));
    const int answers = call_wrapped(L);
    if (standard) log_script_flushed();
    return answers;
}

// Upvalue: Lua's flush method.
int file_flush(lua_State* L) {
    const bool standard = is_standard_output(method_file(L));
    const int answers = call_wrapped(L);
    if (standard) log_script_flushed();
    return answers;
}

// The first of the formats from `first` on that Lua's read refuses, and why; 0 when it refuses
// none.
int refused_format(lua_State* L, int first, const char*& why) {
    for (int n = first; n <= lua_gettop(L); ++n) {
        if (lua_type(L, n) == LUA_TNUMBER) continue;
        const char* format = lua_tostring(L, n);
        if (format == nullptr || format[0] != '*') {
            why = "invalid option";
            return n;
        }
        if (format[1] != 'n' && format[1] != 'l' && format[1] != 'a') {
            why = "invalid format";
            return n;
        }
    }
    return 0;
}

// Lua's read of `stream`, the formats from `first` on. Lua's own reads the formats before a
// refused one, stopping at the first that fails, and raises its error only if none did: so
// does this, the error raised here, where it names the read and the script's line as Lua's own
// does (raised inside the read called from here, it would name neither).
int read_as_lua(lua_State* L, std::FILE* stream, int first, bool of_program) {
    const char* why = nullptr;
    const int refused = refused_format(L, first, why);
    if (refused == first) return luaL_argerror(L, refused, why);
    if (stream == stdin) log_script_flushed();
    // A read of a program's output waits for the program, which may fill the game's standard
    // output and error meanwhile: that is not their readers' time.
    std::optional<log_program_waited> waited;
    if (of_program) waited.emplace();
    if (refused == 0) return call_wrapped(L);
    lua_settop(L, refused - 1);
    const int answers = call_wrapped(L);
    for (int i = 1; i <= answers; ++i)
        if (lua_isnil(L, i)) return answers;
    return luaL_argerror(L, refused, why);
}

// Upvalues: Lua's io.read, the io library's environment.
int io_read(lua_State* L) {
    std::FILE* stream = default_file(L, default_input);
    lua_rawgeti(L, lua_upvalueindex(2), default_input);
    const bool of_program = is_program_file(L, -1);
    lua_pop(L, 1);
    return read_as_lua(L, stream, 1, of_program);
}

// Upvalue: Lua's read method.
int file_read(lua_State* L) {
    return read_as_lua(L, method_file(L), 2, is_program_file(L, 1));
}

// Upvalues: Lua's iterator over standard input's lines, and standard input's file.
int standard_input_line(lua_State* L) {
    // Lua's own checks this first, with this error.
    if (stream_at(L, lua_upvalueindex(2)) == nullptr)
        return luaL_error(L, "file is already closed");
    log_script_flushed();
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0) return lua_gettop(L);
    // A read that failed: raised inside the iterator called from here, its message lacks the
    // script's line that Lua's own gives it.
    if (status == LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

// Upvalue: Lua's iterator over the lines of a program's output, each of which waits for the
// program, as a read of it does.
int program_line(lua_State* L) {
    const log_program_waited waited;
    lua_settop(L, 0);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L);
}

// The iterator at the top of the stack, which Lua's lines made: when it reads standard input, it
// is replaced by one that writes out the script's unfinished line before each line it reads, and
// when it reads a program's output, by one that waits for the program as a read does.
void flush_before_lines(lua_State* L) {
    if (!lua_iscfunction(L, -1) || lua_getupvalue(L, -1, 1) == nullptr) return;
    if (is_file(L, -1) && stream_at(L, -1) == stdin) {
        lua_pushcclosure(L, standard_input_line, 2);
        return;
    }
    const bool of_program = is_program_file(L, -1);
    lua_pop(L, 1);
    if (of_program) lua_pushcclosure(L, program_line, 1);
}

// Upvalues: Lua's io.lines, the io library's environment.
int io_lines(lua_State* L) {
    // The checks of Lua's own io.lines over the default input, here so that their errors name
    // it and the script's line when a script calls this directly (the regular-file guard over
    // io.lines calls it from C, and they then name '?', as Lua's own io.lines under it did).
    if (lua_gettop(L) == 0) {
        lua_rawgeti(L, lua_upvalueindex(2), default_input);
        if (stream_at(L, -1) == nullptr) luaL_error(L, "attempt to use a closed file");
        lua_pop(L, 1);
    } else if (lua_isnil(L, 1)) {
        // Lua's own then looks for a file as its first argument.
        luaL_checkudata(L, 1, LUA_FILEHANDLE);
    }
    call_wrapped(L);
    lua_settop(L, 1);
    flush_before_lines(L);
    return 1;
}

// Upvalue: Lua's lines method.
int file_lines(lua_State* L) {
    method_file(L);
    call_wrapped(L);
    lua_settop(L, 1);
    flush_before_lines(L);
    return 1;
}

// Replaces table[name] (the table at the top of the stack) by `wrapper` over it, with the io
// library's environment as its second upvalue when `environment` is not 0.
void wrap(lua_State* L, const char* name, lua_CFunction wrapper, int environment = 0) {
    lua_getfield(L, -1, name);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    int upvalues = 1;
    if (environment != 0) {
        lua_pushvalue(L, environment);
        ++upvalues;
    }
    lua_pushcclosure(L, wrapper, upvalues);
    lua_setfield(L, -2, name);
}

}  // namespace

void open_io_flush_line(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "io");
    if (lua_istable(L, -1)) {
        // Lua's own io.read holds the library's environment, as each of its io functions does.
        lua_getfield(L, -1, "read");
        if (lua_iscfunction(L, -1)) {
            lua_getfenv(L, -1);
            lua_replace(L, -2);
            const int environment = lua_gettop(L);
            lua_pushvalue(L, -2);
            wrap(L, "flush", io_flush, environment);
            wrap(L, "read", io_read, environment);
            wrap(L, "lines", io_lines, environment);
        }
    }
    lua_settop(L, top);
    luaL_getmetatable(L, LUA_FILEHANDLE);
    if (lua_istable(L, -1)) {
        wrap(L, "flush", file_flush);
        wrap(L, "read", file_read);
        wrap(L, "lines", file_lines);
    }
    lua_settop(L, top);
}
