#include "script/io_flush_line.h"

#include <cstdio>

#include "script/call_wrapped.h"
#include "script/io_popen_in_order.h"
#include "util/log.h"

namespace {

// The io library's environment holds its default input and output files at these.
constexpr int default_input = 1;
constexpr int default_output = 2;

// Lua's own functions that the ones here wrap, the io library's C functions, which are the same
// in every state. Each wrapper runs Lua's own in its own call (call_wrapped.h) and reads no
// upvalue, so that the regular-file guard over io.lines runs that one in its call in turn.
struct lua_io_functions {
    lua_CFunction io_flush = nullptr;
    lua_CFunction io_read = nullptr;
    lua_CFunction io_lines = nullptr;
    lua_CFunction flush = nullptr;
    lua_CFunction read = nullptr;
    lua_CFunction lines = nullptr;
};
lua_io_functions lua_own;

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

// Whether the value at `index` has the io library's environment, which every wrapper here runs
// with: a file that io.open, io.lines, io.input or io.output made, a regular file, which needs
// none of the work here. Standard input, output and error, and io.popen's files, have others.
bool of_the_library(lua_State* L, int index) {
    lua_getfenv(L, index);
    const bool library = lua_rawequal(L, -1, LUA_ENVIRONINDEX) != 0;
    lua_pop(L, 1);
    return library;
}

// The game's standard output and error are the log's streams (util/log_script_stream.h), which
// the io library's io.stdout and io.stderr hold.
bool is_standard_output(std::FILE* stream) {
    return stream == stdout || stream == stderr;
}

int io_flush(lua_State* L) {
    lua_rawgeti(L, LUA_ENVIRONINDEX, default_output);
    const bool standard = is_standard_output(stream_at(L, -1));
    lua_pop(L, 1);
    const int answers = lua_own.io_flush(L);
    if (standard) log_script_flushed();
    return answers;
}

int file_flush(lua_State* L) {
    const bool standard = is_file(L, 1) && is_standard_output(stream_at(L, 1));
    const int answers = lua_own.flush(L);
    if (standard) log_script_flushed();
    return answers;
}

// What a read of a file needs before Lua's own reads it.
enum class read_needs { nothing, flush_first, program_waited };

// A read of the file at `index`: of standard input, it writes out the script's unfinished line
// first; of a program's output, it waits for the program, which may fill the game's standard
// output and error meanwhile, and that is not their readers' time. A closed file is Lua's own
// to refuse.
read_needs needs_of(lua_State* L, int index) {
    std::FILE* stream = stream_at(L, index);
    if (stream == stdin) return read_needs::flush_first;
    if (stream == nullptr || of_the_library(L, index) || !is_program_file(L, index))
        return read_needs::nothing;
    return read_needs::program_waited;
}

// Whether Lua's read refuses the first of its formats, at `first`, and so reads nothing.
bool first_format_refused(lua_State* L, int first) {
    if (lua_gettop(L) < first || lua_type(L, first) == LUA_TNUMBER) return false;
    const char* format = lua_tostring(L, first);
    return format == nullptr || format[0] != '*' ||
           (format[1] != 'n' && format[1] != 'l' && format[1] != 'a');
}

// Lua's own read, `own`, its formats from `first` on, after what it `needs`; a read that
// refuses its first format reads nothing, and writes out and waits for nothing.
int read_as_needed(lua_State* L, lua_CFunction own, read_needs needs, int first) {
    if (needs == read_needs::nothing || first_format_refused(L, first)) return own(L);
    if (needs == read_needs::flush_first) {
        log_script_flushed();
        return own(L);
    }
    const log_program_waited waited;
    return own(L);
}

// While no script's write left a line unfinished and no io.popen file is open, a read of any file
// needs nothing: it is Lua's own, at the cost of two looks, whatever the file.
bool no_read_needs_anything() {
    return !log_script_line_may_be_open() && !program_files_may_be_open();
}

int io_read(lua_State* L) {
    if (no_read_needs_anything()) return lua_own.io_read(L);
    // The default input is always a file: io.input takes nothing else.
    lua_rawgeti(L, LUA_ENVIRONINDEX, default_input);
    const read_needs needs = needs_of(L, lua_gettop(L));
    lua_pop(L, 1);
    return read_as_needed(L, lua_own.io_read, needs, 1);
}

int file_read(lua_State* L) {
    // A regular file's read, the common one, is Lua's own after the two looks, or while a line is
    // unfinished or a program's file open, after a look at its stream and its environment.
    if (no_read_needs_anything() || !is_file(L, 1)) return lua_own.read(L);
    return read_as_needed(L, lua_own.read, needs_of(L, 1), 2);
}

// Upvalues: standard input's file and whether to close it at the end, as Lua's iterator over
// its lines holds them, then that iterator, which runs in this call.
int standard_input_line(lua_State* L) {
    // Lua's own refuses a closed file before it reads: nothing is written out then.
    if (stream_at(L, lua_upvalueindex(1)) != nullptr) log_script_flushed();
    return call_wrapped(L, 3);
}

// Upvalues: as standard_input_line's, of a program's output, each line of which waits for the
// program, as a read of it does.
int program_line(lua_State* L) {
    const log_program_waited waited;
    return call_wrapped(L, 3);
}

// The iterator at the top of the stack, which Lua's lines made: when it reads standard input, it
// is replaced by one that writes out the script's unfinished line before each line it reads, and
// when it reads a program's output, by one that waits for the program as a read does. Lua's
// iterator holds the file and whether to close it at the end; the one in its place holds them
// too, for Lua's to run in its call.
void wrap_lines(lua_State* L) {
    const int iterator = lua_gettop(L);
    if (!lua_iscfunction(L, iterator) || lua_getupvalue(L, iterator, 1) == nullptr) return;
    lua_CFunction line = nullptr;
    if (is_file(L, -1)) {
        if (stream_at(L, -1) == stdin)
            line = standard_input_line;
        else if (is_program_file(L, -1))
            line = program_line;
    }
    if (line == nullptr || lua_getupvalue(L, iterator, 3) != nullptr) {
        lua_settop(L, iterator);
        return;
    }
    lua_getupvalue(L, iterator, 2);
    lua_pushvalue(L, iterator);
    lua_pushcclosure(L, line, 3);
    lua_replace(L, iterator);
}

int io_lines(lua_State* L) {
    lua_own.io_lines(L);
    wrap_lines(L);
    return 1;
}

int file_lines(lua_State* L) {
    lua_own.lines(L);
    wrap_lines(L);
    return 1;
}

// Replaces table[name] (the table at `table`), when it is Lua's own function, one that reads no
// upvalue, by `wrapper`, with the io library's environment (at `environment`); `own` keeps Lua's.
void wrap(lua_State* L, int table, const char* name, lua_CFunction wrapper, lua_CFunction& own,
          int environment) {
    const int top = lua_gettop(L);
    lua_getfield(L, table, name);
    const lua_CFunction found = lua_tocfunction(L, -1);
    const bool upvalues = lua_getupvalue(L, -1, 1) != nullptr;
    lua_settop(L, top);
    if (found == nullptr || found == wrapper || upvalues) return;
    own = found;
    lua_pushcfunction(L, wrapper);
    lua_pushvalue(L, environment);
    lua_setfenv(L, -2);
    lua_setfield(L, table, name);
}

}  // namespace

void open_io_flush_line(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "io");
    const int io = lua_gettop(L);
    // Lua's own io.read holds the library's environment, as each of its io functions does.
    if (lua_istable(L, io)) lua_getfield(L, io, "read");
    if (lua_iscfunction(L, -1)) {
        lua_getfenv(L, -1);
        const int environment = lua_gettop(L);
        wrap(L, io, "flush", io_flush, lua_own.io_flush, environment);
        wrap(L, io, "read", io_read, lua_own.io_read, environment);
        wrap(L, io, "lines", io_lines, lua_own.io_lines, environment);
        luaL_getmetatable(L, LUA_FILEHANDLE);
        const int methods = lua_gettop(L);
        if (lua_istable(L, methods)) {
            wrap(L, methods, "flush", file_flush, lua_own.flush, environment);
            wrap(L, methods, "read", file_read, lua_own.read, environment);
            wrap(L, methods, "lines", file_lines, lua_own.lines, environment);
        }
    }
    lua_settop(L, top);
}
