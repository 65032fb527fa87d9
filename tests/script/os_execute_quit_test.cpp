// os.execute answers as Lua's own does, and a program that ended by SIGINT (what a terminal's
// Ctrl-C leaves, since the C library ignores it in the game meanwhile) is handed on, once; no
// other end is.
#include "script/os_execute_quit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int interruptions = 0;
void count_interruption() {
    ++interruptions;
}

// What the call answers, or its error's message.
std::string answer(lua_State* L, const std::string& call) {
    const std::string chunk = "return tostring(" + call + ")";
    const bool ran = luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
    const std::string said = (ran ? "" : "error: ") + std::string(lua_tostring(L, -1));
    lua_pop(L, 1);
    return said;
}

struct execute_case {
    const char* call;
    int interruptions;
};

void PrintTo(const execute_case& c, std::ostream* out) {
    *out << c.call;
}

class OsExecuteQuit : public testing::TestWithParam<execute_case> {
  protected:
    void SetUp() override {
        interruptions = 0;
        for (lua_State* L : {lua, plain}) luaL_openlibs(L);
        const int top = lua_gettop(lua);
        open_os_execute_quit(lua, count_interruption);
        EXPECT_EQ(lua_gettop(lua), top);
    }
    void TearDown() override {
        for (lua_State* L : {lua, plain}) lua_close(L);
    }

    lua_State* lua = luaL_newstate();
    lua_State* plain = luaL_newstate();
};

TEST_P(OsExecuteQuit, AnswersAsLuaAndHandsOnOnlyAnEndBySigint) {
    const execute_case& c = GetParam();
    const std::string lua_answer = answer(plain, c.call);
    EXPECT_EQ(interruptions, 0);
    EXPECT_EQ(answer(lua, c.call), lua_answer);
    EXPECT_EQ(interruptions, c.interruptions);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramEnds, OsExecuteQuit,
    testing::Values(execute_case{"os.execute('kill -INT $$')", 1},
                    execute_case{"os.execute('kill -TERM $$')", 0},
                    execute_case{"os.execute('exit 2')", 0}, execute_case{"os.execute('true')", 0},
                    // Asks only whether there is a shell: 1, which is no status.
                    execute_case{"os.execute()", 0}, execute_case{"os.execute(nil)", 0},
                    execute_case{"os.execute({})", 0}, execute_case{"os.execute(2)", 0}));

}  // namespace
