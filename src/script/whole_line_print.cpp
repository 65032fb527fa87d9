#include "script/whole_line_print.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "util/log_script_stream.h"

namespace {

// The buffer a print builds its line in, kept between prints so that short ones allocate
// nothing, but not past 1 MiB, lest one long print hold its size for the rest of the run; a print
// inside a `tostring` that a print called builds in one of its own.
constexpr std::size_t kept_capacity = 1u << 20;

struct line_buffer {
    std::string kept;
    bool in_use = false;
};

line_buffer& shared_buffer() {
    static line_buffer buffer;
    return buffer;
}

class taken_buffer {
  public:
    taken_buffer() : shared(shared_buffer()), own(!shared.in_use) {
        if (own) {
            shared.in_use = true;
            shared.kept.clear();
        }
    }
    ~taken_buffer() {
        if (!own) return;
        shared.in_use = false;
        if (shared.kept.capacity() > kept_capacity) std::string().swap(shared.kept);
    }
    taken_buffer(const taken_buffer&) = delete;
    taken_buffer& operator=(const taken_buffer&) = delete;
    std::string& text() { return own ? shared.kept : nested; }

  private:
    line_buffer& shared;
    bool own;
    std::string nested;
};

// `text`, then `size` bytes of `last` and a line end when `ended`, in one write: straight into
// the log's queue when stdout is the log's stream, as the game has it, which spares a print C
// stdio's own lock, and a print of one text a copy of it; through C stdio otherwise.
void write_out(std::string& text, const char* last = nullptr, std::size_t size = 0,
               bool ended = false) {
    bool taken = false;
    if (text.empty() && ended && log_script_stream_put(stdout, last, size, true, taken)) return;
    text.append(last ? last : "", size);
    if (ended) text += '\n';
    if (text.empty() || log_script_stream_put(stdout, text.data(), text.size(), false, taken))
        return;
    std::fwrite(text.data(), 1, text.size(), stdout);
}

// Upvalue: the string "tostring", so that the global is looked up by a key made once, as
// lua_getglobal would with one made at every print.
int whole_line_print(lua_State* L) {
    const int n = lua_gettop(L);
    taken_buffer buffer;
    std::string& line = buffer.text();
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_gettable(L, LUA_GLOBALSINDEX);
    for (int i = 1; i <= n; ++i) {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        const char* s = lua_tostring(L, -1);
        if (s == nullptr) {
            // What came before the failing argument is printed, as Lua's own print has it.
            write_out(line);
            return luaL_error(L, LUA_QL("tostring") " must return a string to " LUA_QL("print"));
        }
        if (i > 1) line += '\t';
        // The text as far as a zero byte, as Lua's fputs takes it.
        const std::size_t size = std::strlen(s);
        // The last text stays on the stack, where Lua keeps it, until it is written.
        if (i == n) {
            write_out(line, s, size, true);
            return 0;
        }
        line.append(s, size);
        lua_pop(L, 1);
    }
    write_out(line, nullptr, 0, true);
    return 0;
}

}  // namespace

void open_whole_line_print(lua_State* L) {
    lua_pushliteral(L, "tostring");
    lua_pushcclosure(L, whole_line_print, 1);
    lua_setglobal(L, "print");
}
