// os.execute answers as Lua's own does over the C library's system(), whatever the program does
// and whatever the caller's signals are, and a program that ended by SIGINT (what a terminal's
// Ctrl-C leaves) is handed on, once; no other end is. Unlike system(), it keeps the caller's
// SIGINT handler while the program runs, so that a SIGINT sent to the caller alone reaches it.
#include "script/os_execute_quit.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

int starts = 0;
int interruptions = 0;
void count_start() {
    ++starts;
}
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

// Sets a signal's action for a test's span, and puts the old one back.
class signal_action {
  public:
    signal_action(int signal, void (*handler)(int)) : signal(signal) {
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, &before);
    }
    ~signal_action() { sigaction(signal, &before, nullptr); }
    signal_action(const signal_action&) = delete;
    signal_action& operator=(const signal_action&) = delete;

  private:
    int signal;
    struct sigaction before {};
};

struct execute_case {
    const char* call;
    int interruptions;
    // The caller ignores SIGCHLD, so the system reaps the program and the wait fails.
    bool child_signal_ignored = false;
};

void PrintTo(const execute_case& c, std::ostream* out) {
    *out << c.call << (c.child_signal_ignored ? " with SIGCHLD ignored" : "");
}

class OsExecuteQuit : public testing::TestWithParam<execute_case> {
  protected:
    void SetUp() override {
        starts = 0;
        interruptions = 0;
        for (lua_State* L : {lua, plain}) luaL_openlibs(L);
        const int top = lua_gettop(lua);
        open_os_execute_quit(lua, {count_start, count_interruption});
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
    signal_action child(SIGCHLD, c.child_signal_ignored ? SIG_IGN : SIG_DFL);
    const std::string lua_answer = answer(plain, c.call);
    EXPECT_EQ(answer(lua, c.call), lua_answer);
    EXPECT_EQ(interruptions, c.interruptions);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramEnds, OsExecuteQuit,
    testing::Values(execute_case{"os.execute('kill -INT $$')", 1},
                    execute_case{"os.execute('kill -TERM $$')", 0},
                    execute_case{"os.execute('exit 2')", 0}, execute_case{"os.execute('true')", 0},
                    // The shell's 127: no such program.
                    execute_case{"os.execute('no-such-program-here 2> /dev/null')", 0},
                    // The shell takes a command that starts with a dash as system() gives it.
                    execute_case{"os.execute('-x 2> /dev/null')", 0},
                    // No status to wait for: -1.
                    execute_case{"os.execute('exit 2')", 0, true},
                    // Asks only whether there is a shell: 1, which is no status.
                    execute_case{"os.execute()", 0}, execute_case{"os.execute(nil)", 0},
                    execute_case{"os.execute()", 0, true}, execute_case{"os.execute({})", 0},
                    execute_case{"os.execute(2)", 0}));

TEST_F(OsExecuteQuit, TellsWhenAProgramStarts) {
    answer(lua, "os.execute('true'), os.execute('exit 1'), os.execute()");
    EXPECT_EQ(starts, 2);
}

volatile std::sig_atomic_t caller_interruptions = 0;
extern "C" void count_caller_interruption(int) {
    caller_interruptions = caller_interruptions + 1;
}

// A SIGINT to the caller alone while the program runs: system() ignores it meanwhile, and it is
// lost; os.execute leaves it to the caller's handler.
TEST_F(OsExecuteQuit, ASigintToTheCallerAloneReachesItsHandler) {
    signal_action handled(SIGINT, count_caller_interruption);
    for (lua_State* L : {plain, lua}) {
        caller_interruptions = 0;
        EXPECT_EQ(answer(L, "os.execute('kill -INT $PPID')"), "0");
        EXPECT_EQ(caller_interruptions, L == lua ? 1 : 0);
    }
    EXPECT_EQ(interruptions, 0);
}

}  // namespace
