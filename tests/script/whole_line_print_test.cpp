// The game's print writes what Lua's own print writes, byte for byte, its errors included, but
// each line in one write: a stream that takes a write or refuses it takes or refuses a print
// whole.
#include "script/whole_line_print.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// C stdio's stdout, for the life of the object, as a stream that keeps each write it is given.
class kept_writes {
  public:
    kept_writes() {
        cookie_io_functions_t functions{};
        functions.write = [](void* self, const char* data, std::size_t size) -> ssize_t {
            static_cast<kept_writes*>(self)->writes.emplace_back(data, size);
            return static_cast<ssize_t>(size);
        };
        std::fflush(stdout);
        given = stdout;
        stdout = fopencookie(this, "w", functions);
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    }
    ~kept_writes() {
        std::fclose(stdout);
        stdout = given;
    }
    kept_writes(const kept_writes&) = delete;
    kept_writes& operator=(const kept_writes&) = delete;

    std::string text() const {
        std::string all;
        for (const std::string& write : writes) all += write;
        return all;
    }
    std::vector<std::string> writes;

  private:
    std::FILE* given = nullptr;
};

// What a chunk writes through print, its writes, and its error's message or "".
struct printed {
    std::string text;
    std::size_t writes;
    std::string error;
};

printed run_print(const std::string& chunk, bool whole_line) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const int top = lua_gettop(L);
    if (whole_line) open_whole_line_print(L);
    EXPECT_EQ(lua_gettop(L), top);
    printed result;
    {
        kept_writes out;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            result.error = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        result.text = out.text();
        result.writes = out.writes.size();
    }
    EXPECT_EQ(lua_gettop(L), top);
    lua_close(L);
    return result;
}

TEST(WholeLinePrint, WritesWhatLuasPrintWritesInOneWriteALine) {
    const struct {
        const char* chunk;
        std::size_t lines;  // each one write
    } cases[] = {
        {"print('- game: hello')", 1},
        {"print()", 1},
        {"print(1, nil, true, 2.5, -0)", 1},
        // Lua's fputs stops at a zero byte; the tab and line end still follow.
        {"print('before\\0after', 'next')", 1},
        {"print(setmetatable({}, {__tostring = function() return 'shown' end}))", 1},
        // A print inside the tostring that a print called: the inner line goes out first.
        {"print(setmetatable({}, {__tostring = function() print('inner', 1) return 'outer' end}),"
         " 'last')",
         2},
        {"print(string.rep('x', 100000)) print('short')", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        const printed lua_own = run_print(c.chunk, false);
        const printed game = run_print(c.chunk, true);
        EXPECT_EQ(game.text, lua_own.text);
        EXPECT_EQ(game.error, "");
        EXPECT_EQ(game.writes, c.lines);
    }
}

// A tostring that gives no string fails the print with Lua's own message, after what came
// before that argument, as Lua's print has it.
TEST(WholeLinePrint, ATostringThatGivesNoStringFailsAsInLua) {
    const char* chunk = "tostring = function(v) if v == 'bad' then return {} end return v end "
                        "print('first', 'bad', 'never')";
    const printed lua_own = run_print(chunk, false);
    const printed game = run_print(chunk, true);
    EXPECT_EQ(game.text, "first");
    EXPECT_EQ(game.text, lua_own.text);
    EXPECT_EQ(game.error, lua_own.error);
    EXPECT_NE(game.error.find("'tostring' must return a string to 'print'"), std::string::npos);
}

}  // namespace
