// io.flush, io.read, io.lines and the files' flush, read and lines, which write out a script's
// unfinished line on standard output when they flush it or read standard input, answer as Lua's
// own do: what they read, their failures and their argument errors alike, each error naming the
// function and the script's line, alone and under the game's other wrappers. A flush of another
// file writes out nothing.
#include "script/io_flush_line.h"

#include <sys/stat.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "script/io_popen_in_order.h"
#include "script/os_execute_quit.h"
#include "script/regular_file_io.h"
#include "support/temp_folder.h"
#include "util/log.h"

namespace {

// Every value the call answers, joined by ", ", or its error's message. `F` names a file that
// holds "one\n2.5\nthree\n", `G` one to write.
std::string answer(lua_State* L, const temp_folder& dir, const std::string& call) {
    const std::string chunk = "local F, G = '" + dir.file("f.txt") + "', '" + dir.file("g.txt") +
                              "'\n"
                              "local function all(...)\n"
                              "    local said = {}\n"
                              "    for i = 1, select('#', ...) do\n"
                              "        local v = (select(i, ...))\n"
                              "        said[i] = type(v) == 'function' and 'function' or "
                              "tostring(v)\n"
                              "    end\n"
                              "    return table.concat(said, ', ')\n"
                              "end\n"
                              "return all(" +
                              call + ")";
    dir.write("f.txt", "one\n2.5\nthree\n");
    const bool ran = luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0;
    const std::string said = (ran ? "" : "error: ") + std::string(lua_tostring(L, -1));
    lua_pop(L, 1);
    return said;
}

class IoFlushLine : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        for (lua_State* L : {lua, plain}) luaL_openlibs(L);
        const int top = lua_gettop(lua);
        open_io_flush_line(lua);
        EXPECT_EQ(lua_gettop(lua), top);
    }
    void TearDown() override {
        for (lua_State* L : {lua, plain}) lua_close(L);
    }

    temp_folder dir;
    lua_State* lua = luaL_newstate();
    lua_State* plain = luaL_newstate();
};

TEST_P(IoFlushLine, AnswersAsLua) {
    const std::string wrapped = answer(lua, dir, GetParam());
    EXPECT_EQ(wrapped, answer(plain, dir, GetParam()));
    // The error names the function and the script's line, as Lua's own does.
    if (wrapped.starts_with("error: ")) {
        EXPECT_EQ(wrapped.find("'?'"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, IoFlushLine,
    testing::Values(
        "io.open(F):read()", "io.open(F):read('*l', '*n', '*a')", "io.open(F):read(2, 0, '*l')",
        // A refused format after the reads before it, after a read that fails, and first.
        "io.open(F):read('*l', '*l', '*q')", "io.open(F):read('*n', 'l')",
        "(function() local f = io.open(F) f:read('*a') return f:read('*l', {}) end)()",
        "io.open(F):read('l')", "io.open(F):read({})", "io.stdin:read('*x')", "io.stdin.read(5)",
        "io.stdin.read()", "(function() local f = io.open(F) f:close() return f:read() end)()",
        "(function() io.input(F) return io.read('*l', 3, '*a') end)()",
        "(function() io.input(F) return io.read('*l', '*z') end)()", "io.read('*z')",
        "(function() io.input(F) io.input():close() return io.read() end)()",
        "(function() io.input(F) local got = {} for l in io.lines() do got[#got + 1] = l end "
        "return unpack(got) end)()",
        "(function() local got = {} for l in io.open(F):lines() do got[#got + 1] = l end "
        "return unpack(got) end)()",
        "(function() io.input(F) io.input():close() return io.lines() end)()", "io.lines(nil)",
        "io.stdin:lines()", "io.lines(F)()", "io.stdin.lines()",
        "(function() local f = io.open(F) f:close() return f:lines() end)()", "io.flush()",
        "io.stdout:flush()", "io.stderr:flush()", "io.stdin:flush()", "io.open(G, 'w'):flush()",
        "io.stdout.flush(1)",
        "(function() io.output(G) io.output():close() return io.flush() end)()",
        "(function() local f = io.open(G, 'w') f:close() return f:flush() end)()"));

// With every wrapper the game puts over Lua's io and os functions, in the game's order, each
// wrapper running the one under it in its own call: the lines of a program's output, the guard
// that takes regular files only by name over io.lines and the others, io.popen and os.execute
// answer as Lua's own do, and each error names the function and the script's line.
class IoAsTheGameOpensIt : public IoFlushLine {
  protected:
    void SetUp() override {
        IoFlushLine::SetUp();
        open_regular_file_io(lua);
        open_os_execute_quit(lua, {[] {}, [] {}});
        open_io_popen_in_order(lua);
    }
};

TEST_P(IoAsTheGameOpensIt, AnswersAsLua) {
    const std::string wrapped = answer(lua, dir, GetParam());
    EXPECT_EQ(wrapped, answer(plain, dir, GetParam()));
}

INSTANTIATE_TEST_SUITE_P(
    Calls, IoAsTheGameOpensIt,
    testing::Values(
        "(function() local p = io.popen('echo a; echo b') local got = {} "
        "for l in p:lines() do got[#got + 1] = l end p:close() return unpack(got) end)()",
        "(function() local p = io.popen('echo a') local it = p:lines() p:close() "
        "return it() end)()",
        "(function() io.input(io.popen('echo a; echo b')) local got = {} "
        "for l in io.lines() do got[#got + 1] = l end return unpack(got) end)()",
        "(function() io.input(io.popen('echo a')) io.input():close() return io.lines() end)()",
        "(function() io.input(io.popen('echo a')) return io.read('*l', '*l') end)()",
        "(function() io.input(io.popen('echo a')) io.input():close() return io.read() end)()",
        "io.popen('echo a'):read('*l', '*q')", "io.popen('echo a'):read({})",
        "(function() local p = io.popen('echo a') p:close() return p:read() end)()",
        "(function() local p = io.popen('echo a') p:close() return p:lines() end)()",
        "(function() local f = io.open(F) local it = f:lines() f:close() return it() end)()",
        "io.open('/'):lines()()", "io.type(io.popen('echo a'))", "io.type(io.open(F))",
        "io.lines('missing')", "io.lines(F)()", "io.lines({})", "io.input('missing')",
        "io.output('/missing/g.txt')", "loadfile({})", "dofile({})", "package.loadlib()",
        "io.open('missing')", "io.open(F, 'q')", "io.open({})", "io.popen({})",
        "io.popen('true', {})", "os.execute({})"));

// Under the game's io.lines, which takes regular files only, as the game has them: its refusal
// still names io.lines and the script's line.
TEST(IoFlushLineUnderRegularFiles, IoLinesRefusesAPipeByName) {
    temp_folder dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    open_io_flush_line(L);
    open_regular_file_io(L);
    testing::internal::CaptureStdout();
    lua_pushstring(L, pipe.c_str());
    lua_setglobal(L, "pipe");
    const std::string chunk = "for l in io.lines(pipe) do end";
    EXPECT_NE(luaL_dostring(L, chunk.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(lua_tostring(L, -1)), "[string \"" + chunk +
                                                    "\"]:1: bad argument #1 to 'lines' (" + pipe +
                                                    ": is not a regular file)");
    lua_close(L);
}

// Leaves the process-wide log as a fresh program has it.
struct IoFlushLineLog : testing::Test {
    void TearDown() override { die_init_no_trace_file(); }
};

// Standard output on a socket of records (SOCK_SEQPACKET) for the life of the object, the log's
// queue writing to it: each write of the log's writer arrives as a record of its own, so a line
// written out before its end comes apart from it.
class standard_output_on_records {
  public:
    standard_output_on_records() {
        std::fflush(stdout);
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
        read_end = ends[0];
        saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        log_standard_streams_start();
    }
    ~standard_output_on_records() {
        // The writer writes what it holds, then lets go of the socket.
        log_standard_streams_start();
        dup2(saved, STDOUT_FILENO);
        close(saved);
        log_standard_streams_start();
        close(read_end);
    }
    standard_output_on_records(const standard_output_on_records&) = delete;
    standard_output_on_records& operator=(const standard_output_on_records&) = delete;
    // The next write's bytes, as soon as they come; empty after a minute without one.
    std::string record() {
        pollfd some{read_end, POLLIN, 0};
        if (poll(&some, 1, 60000) != 1) return {};
        char buffer[8192];
        const ssize_t n = read(read_end, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

  private:
    int read_end = -1;
    int saved = -1;
};

// A script's unfinished line on standard output (the log's queue holds it for its end) goes out
// at a flush of standard output, and not at a flush of another file, nor at a read of one: then
// it goes out with its end, in one write.
TEST_F(IoFlushLineLog, AFlushOfStandardOutputWritesOutTheUnfinishedLine) {
    temp_folder dir;
    dir.write("f.txt", "one\n");
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    open_io_flush_line(L);
    {
        standard_output_on_records out;
        const std::string prompt = "name? ";
        ASSERT_EQ(log_script_write(STDOUT_FILENO, prompt.data(), prompt.size()), prompt.size());
        const std::string others = "local f = io.open('" + dir.file("f.txt") +
                                   "') f:read('*l') f:close()\n"
                                   "local g = io.open('" +
                                   dir.file("g.txt") +
                                   "', 'w') g:flush() io.output(g) io.flush() g:close()\n";
        ASSERT_EQ(luaL_dostring(L, others.c_str()), 0) << lua_tostring(L, -1);
        const std::string end = "bob\n";
        ASSERT_EQ(log_script_write(STDOUT_FILENO, end.data(), end.size()), end.size());
        EXPECT_EQ(out.record(), prompt + end);
        ASSERT_EQ(log_script_write(STDOUT_FILENO, prompt.data(), prompt.size()), prompt.size());
        ASSERT_EQ(luaL_dostring(L, "io.stdout:flush()"), 0) << lua_tostring(L, -1);
        EXPECT_EQ(out.record(), prompt);
        log_frame_ended();
    }
    lua_close(L);
}

}  // namespace
