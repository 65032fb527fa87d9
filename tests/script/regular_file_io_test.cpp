// Lua's io library and loadfile/dofile reach files by name: a named pipe there is refused as
// a file that cannot be opened is, with its reason, instead of holding the game; every other
// answer stays Lua's own.
#include "script/regular_file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

namespace fs = std::filesystem;

class RegularFileIo : public testing::Test {
  protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        const int top = lua_gettop(L);
        open_regular_file_io(L);
        EXPECT_EQ(lua_gettop(L), top);
        pipe = dir.file("pipe");
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        dir.write("a.txt", "first\nsecond\n");
        dir.write("chunk.lua", "return 6 * 7");
        lua_pushstring(L, pipe.c_str());
        lua_setglobal(L, "pipe");
        lua_pushstring(L, dir.path().string().c_str());
        lua_setglobal(L, "folder");
    }
    void TearDown() override { lua_close(L); }

    // What the chunk returns, joined by "|"; an error's message when it raises (placed in the
    // chunk, as Lua places the argument errors of its own library).
    std::string run(const std::string& chunk) {
        const int top = lua_gettop(L);
        std::string answer;
        if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            answer = std::string("error: ") + lua_tostring(L, -1);
        } else {
            for (int i = top + 1; i <= lua_gettop(L); ++i) {
                if (i > top + 1) answer += "|";
                answer += lua_isnil(L, i) ? "nil" : luaL_checkstring(L, i);
            }
        }
        lua_settop(L, top);
        return answer;
    }

    temp_folder dir;
    std::string pipe;
    lua_State* L = nullptr;
};

TEST_F(RegularFileIo, APipeIsRefusedByEveryWayToItAndKept) {
    const std::string refused = pipe + ": is not a regular file";
    const struct {
        const char* chunk;
        std::string answer;
    } cases[] = {
        {"return io.open(pipe)", "nil|" + refused + "|6"},
        {"return io.open(pipe, 'w')", "nil|" + refused + "|6"},
        {"return io.open(pipe, 'a+')", "nil|" + refused + "|6"},
        {"for l in io.lines(pipe) do end",
         "error: [string \"for l in io.lines(pipe) do end\"]:1: bad argument #1 to 'lines' (" +
             refused + ")"},
        {"io.input(pipe)",
         "error: [string \"io.input(pipe)\"]:1: bad argument #1 to 'input' (" + refused + ")"},
        {"io.output(pipe)",
         "error: [string \"io.output(pipe)\"]:1: bad argument #1 to 'output' (" + refused + ")"},
        {"return loadfile(pipe)", "nil|cannot open " + refused},
        {"return dofile(pipe)", "error: cannot open " + refused},
    };
    for (const auto& c : cases) {
        CaptureStdout();
        const std::string answer = run(c.chunk);
        const std::string output = GetCapturedStdout();
        EXPECT_EQ(answer, c.answer) << c.chunk;
        EXPECT_NE(output.find("``" + pipe + "'' is not a regular file; it is left as it is"),
                  std::string::npos)
            << c.chunk << ": " << output;
        EXPECT_TRUE(fs::is_fifo(pipe)) << c.chunk;
    }
}

// Regular files read and write as before, through the file that the descriptor became; a
// missing file and a folder keep Lua's own answers.
TEST_F(RegularFileIo, OtherFilesAnswerAsLuasOwn) {
    const std::string a = dir.file("a.txt");
    lua_pushstring(L, a.c_str());
    lua_setglobal(L, "a");
    lua_pushstring(L, dir.file("chunk.lua").c_str());
    lua_setglobal(L, "chunk");
    lua_pushstring(L, dir.file("missing").c_str());
    lua_setglobal(L, "missing");
    EXPECT_EQ(run("local f = io.open(a) local l = f:read('*l') f:close() return l, io.type(f)"),
              "first|closed file");
    EXPECT_EQ(run("local f = assert(io.open(a, 'a')) f:write('third\\n') f:close() "
                  "local t = {} for l in io.lines(a) do t[#t + 1] = l end return #t, t[3]"),
              "3|third");
    EXPECT_EQ(run("local f = assert(io.open(a, 'r+b')) f:seek('set', 1) f:write('I') f:close() "
                  "return io.open(a):read('*a')"),
              "fIrst\nsecond\nthird\n");
    EXPECT_EQ(run("return dofile(chunk), loadfile(chunk)()"), "42|42");
    // Closed when collected, as the library's own files are.
    EXPECT_EQ(run("io.open(a) collectgarbage() return 'ok'"), "ok");
    EXPECT_EQ(run("return io.open(missing)"),
              "nil|" + dir.file("missing") + ": No such file or directory|2");
    EXPECT_EQ(run("return io.type(io.open(folder))"), "file");
    EXPECT_EQ(run("return loadfile(missing)"),
              "nil|cannot open " + dir.file("missing") + ": No such file or directory");
}

}  // namespace
