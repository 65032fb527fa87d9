#include "util/log.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {
// Leaves the process-wide log as a fresh program has it.
struct LogTrace : testing::Test {
    void TearDown() override { die_init_no_trace_file(); }
};
}  // namespace

TEST_F(LogTrace, TraceFileTakesLinesOnlyWhileSwitchedOn) {
    temp_folder dir;
    dir.write("trace.txt", "left over from an earlier run\n");
    die_init(dir.file("trace.txt"));
    EXPECT_TRUE(trace_file_flag);
    EXPECT_FALSE(io_failure_flag);
    CaptureStdout();
    log_report('-', "main: io failures? ", false, " n=", -3, " third=", 1.0 / 3);
    log_continuation("detail");
    trace_file_flag = false;
    log_line('*', "not in the file");
    EXPECT_EQ(GetCapturedStdout(),
              "- main: io failures? 0 n=-3 third=0.333333\n--- detail\n* not in the file\n");
    EXPECT_EQ(dir.read("trace.txt"), "- main: io failures? 0 n=-3 third=0.333333\n--- detail\n");
}

TEST_F(LogTrace, UnopenableTraceLogLeavesStandardOutput) {
    temp_folder dir;
    die_init(dir.file("missing/trace.txt"));
    EXPECT_TRUE(trace_file_flag);
    CaptureStdout();
    log_line('!', "still shown");
    EXPECT_EQ(GetCapturedStdout(), "! still shown\n");
}

// Holds only what was set last, whatever earlier tests of the same run left behind.
TEST(Log, FailureMessageHoldsTheLastTextSet) {
    set_io_failure_message("");
    EXPECT_EQ(get_io_failure_message(), "");
    set_io_failure_message("glob read fatal");
    EXPECT_EQ(get_io_failure_message(), "glob read fatal");
    set_io_failure_message("");
}

namespace {
double fake_now = 0;
double fake_clock() {
    return fake_now;
}
}  // namespace

// The game's log stays bounded: a report written 60 times a second for two seconds costs
// its line and a count a second, on standard output and in the trace log alike.
TEST_F(LogTrace, RepeatedReportsAreWrittenOnceThenCountedOnceASecond) {
    temp_folder dir;
    const log_clock_function steady = log_clock;
    log_clock = fake_clock;
    fake_now = 0;
    die_init(dir.file("trace.txt"));
    CaptureStdout();
    for (int frame = 0; frame < 120; ++frame) {
        fake_now = frame / 60.0;
        log_line('*', "play explore update fatal: no current world");
    }
    log_line('-', "main: closing world");
    log_flush_repeats();
    const std::string expected =
        "* play explore update fatal: no current world\n"
        "* --- repeated 59 more times\n"
        "* --- repeated 60 more times\n"
        "- main: closing world\n";
    EXPECT_EQ(GetCapturedStdout(), expected);
    EXPECT_EQ(dir.read("trace.txt"), expected);
    log_clock = steady;
}

TEST_F(LogTrace, WithoutTheTraceLogRepeatsAreWrittenAsTheyCome) {
    die_init_no_trace_file();
    CaptureStdout();
    log_line('-', "same");
    log_line('-', "same");
    EXPECT_EQ(GetCapturedStdout(), "- same\n- same\n");
}

TEST_F(LogTrace, TraceLogStopsAtItsCapAndSaysSo) {
    temp_folder dir;
    const size_t cap = trace_file_cap;
    trace_file_cap = 32;
    die_init(dir.file("trace.txt"));
    CaptureStdout();
    log_line('-', "first line 12");  // 16 bytes with its line end
    log_line('-', "second line 3");  // 32
    log_line('-', "third");          // would pass 32
    log_line('-', "fourth");
    EXPECT_EQ(GetCapturedStdout(), "- first line 12\n- second line 3\n- third\n- fourth\n");
    EXPECT_EQ(dir.read("trace.txt"),
              "- first line 12\n- second line 3\n"
              "! log: trace log full at 32 bytes, later lines go to standard output only\n");
    // A new start empties the log and counts again.
    die_init(dir.file("trace.txt"));
    log_line('-', "again");
    EXPECT_EQ(dir.read("trace.txt"), "- again\n");
    trace_file_cap = cap;
}

// A failing callback writes its warning and Lua's error text every frame: the pair is one
// report, folded as a whole.
TEST_F(LogTrace, AReportWithItsDetailLinesFoldsAsAWhole) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    for (int frame = 0; frame < 3; ++frame) {
        log_line('!', "game call warning: error calling method explore.update (has 1 params)");
        log_line('!', "--- explore.lua:3: boom");
        log_continuation("stack traceback");
    }
    log_line('-', "main: exiting");
    EXPECT_EQ(dir.read("trace.txt"),
              "! game call warning: error calling method explore.update (has 1 params)\n"
              "! --- explore.lua:3: boom\n"
              "--- stack traceback\n"
              "! --- repeated 2 more times\n"
              "- main: exiting\n");
}

// A name is quoted into a report as it came from a script or a file; whatever bytes it holds,
// the report stays one line and no byte reaches the terminal as a control.
TEST_F(LogTrace, ControlBytesInATextAreEscapedSoEachReportStaysOneLine) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    const struct {
        std::string text;
        std::string written;
    } cases[] = {
        // a line break would have started a report of its own
        {"target ``dir\n- forged: second line''", "target ``dir\\n- forged: second line''"},
        // a carriage return would have written over the start of the line on a terminal
        {"a\rb", "a\\rb"},
        // a traceback's levels are led by tabs
        {"boom\nstack traceback:\n\t[C]: ?", "boom\\nstack traceback:\\n\\t[C]: ?"},
        // escape sequences (the alternate screen), a bell, a zero byte and delete
        {"\x1b[?1049h\x07" + std::string(1, '\0') + "\x7f" + "\x1f",
         "\\x1b[?1049h\\x07\\x00\\x7f\\x1f"},
        // the C1 control sequence introducer in its UTF-8 form; the neighbouring U+00A0 stays
        {"a\xc2\x9b"
         "2Jb\xc2\xa0",
         "a\\xc2\\x9b"
         "2Jb\xc2\xa0"},
        // UTF-8, the backslash and every other printable byte stay as they are
        {"caf\xc3\xa9 \\n ~", "caf\xc3\xa9 \\n ~"},
    };
    std::string expected;
    CaptureStdout();
    for (const auto& c : cases) {
        log_line('*', c.text);
        log_continuation(c.text);
        expected += "* " + c.written + "\n--- " + c.written + "\n";
    }
    EXPECT_EQ(GetCapturedStdout(), expected);
    EXPECT_EQ(dir.read("trace.txt"), expected);
}
