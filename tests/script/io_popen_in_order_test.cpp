// io.popen, started once the log's queue is written out, answers as Lua's own does: its files,
// its failures and its argument errors alike.
#include "script/io_popen_in_order.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every value the call answers, joined by ", ", or its error's message.
std::string answer(lua_State* L, const std::string& call) {
    const std::string chunk =
        "local function all(...)\n"
        "    local said = {}\n"
        "    for i = 1, select('#', ...) do said[i] = tostring((select(i, ...))) end\n"
        "    return table.concat(said, ', ')\n"
        "end\n"
        "return all(" +
        call + ")";
    const bool ran = luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
    const std::string said = (ran ? "" : "error: ") + std::string(lua_tostring(L, -1));
    lua_pop(L, 1);
    return said;
}

class IoPopenInOrder : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (lua_State* L : {lua, plain}) luaL_openlibs(L);
        const int top = lua_gettop(lua);
        open_io_popen_in_order(lua);
        EXPECT_EQ(lua_gettop(lua), top);
    }
    void TearDown() override {
        for (lua_State* L : {lua, plain}) lua_close(L);
    }

    lua_State* lua = luaL_newstate();
    lua_State* plain = luaL_newstate();
};

TEST_P(IoPopenInOrder, AnswersAsLua) {
    EXPECT_EQ(answer(lua, GetParam()), answer(plain, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, IoPopenInOrder,
    testing::Values("io.popen('echo one; echo two'):read('*a')",
                    // Closed through the io library's own close, which waits for the program.
                    "io.popen('exit 3'):close()", "io.popen('cat > /dev/null', 'w'):close()",
                    // A mode the C library refuses: nil, the reason and its number.
                    "io.popen('true', 'q')", "io.popen()", "io.popen({})", "io.popen('true', {})"));

// Whether a program's file may be open follows the files however they close: by a script, by
// the collector, by the state's end, and not by a call of their close that Lua refuses.
TEST(IoPopenInOrderFiles, AreKnownOpenUntilTheLastCloses) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    open_io_popen_in_order(L);
    const auto run = [&](const char* chunk) {
        const bool ran = luaL_dostring(L, chunk) == 0;
        EXPECT_TRUE(ran) << (ran ? "" : lua_tostring(L, -1));
        if (!ran) lua_pop(L, 1);
    };
    EXPECT_FALSE(program_files_may_be_open());
    run("first, second = io.popen('true'), io.popen('true')");
    EXPECT_TRUE(program_files_may_be_open());
    run("first:close()");
    EXPECT_TRUE(program_files_may_be_open());
    // A close of nothing, or of a closed file, called through the debug library, is refused.
    run("local close = debug.getfenv(second).__close\n"
        "assert(not pcall(close, 1)) assert(not pcall(close, first))");
    EXPECT_TRUE(program_files_may_be_open());
    run("second = nil collectgarbage()");
    EXPECT_FALSE(program_files_may_be_open());
    run("third = io.popen('true')");
    EXPECT_TRUE(program_files_may_be_open());
    lua_close(L);
    EXPECT_FALSE(program_files_may_be_open());
}

}  // namespace
