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
        log_line('!', "--- explore.lua:3: boom\nstack traceback:\n\t[C]: in function 'error'");
    }
    log_line('-', "main: exiting");
    EXPECT_EQ(dir.read("trace.txt"),
              "! game call warning: error calling method explore.update (has 1 params)\n"
              "! --- explore.lua:3: boom\n"
              "--- stack traceback:\n"
              "--- [C]: in function 'error'\n"
              "! --- repeated 2 more times\n"
              "- main: exiting\n");
}

// A name is quoted into a report as it came from a script or a file, and a script error's
// text holds a traceback. Whatever bytes a text holds, each of its lines after the first is a
// continuation line, so no text starts a line that reads as a report, for a reader that splits
// at line feeds or at any Unicode line end, and no byte reaches the terminal as a control.
TEST_F(LogTrace, EachFurtherLineOfATextIsAContinuationAndNoByteCanForgeALine) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    const struct {
        std::string text;
        std::string first;  // the text's first line as written
        std::string rest;   // the continuation lines after it
    } cases[] = {
        // a line break would have started a report of its own
        {"target ``dir\n- forged: second line''", "target ``dir", "--- - forged: second line''\n"},
        // a traceback's levels, one a line without the tab that leads each; a tab inside stays
        {"boom\nstack traceback:\n\t[C]: in function 'error'\n\t\tx.lua:2: in\tf", "boom",
         "--- stack traceback:\n--- [C]: in function 'error'\n--- \\tx.lua:2: in\\tf\n"},
        // a text ending in a line break, and an empty line inside one
        {"a\n\nb\n", "a", "--- \n--- b\n--- \n"},
        {"", "", ""},
        // a carriage return would have written over the start of the line on a terminal
        {"a\rb", "a\\rb", ""},
        // escape sequences (the alternate screen), a bell, a zero byte and delete
        {"\x1b[?1049h\x07" + std::string(1, '\0') + "\x7f" + "\x1f",
         "\\x1b[?1049h\\x07\\x00\\x7f\\x1f", ""},
        // the C1 control sequence introducer in its UTF-8 form; the neighbouring U+00A0 stays
        {"a\xc2\x9b"
         "2Jb\xc2\xa0",
         "a\\xc2\\x9b"
         "2Jb\xc2\xa0",
         ""},
        // U+2028 and U+2029 end a line for Python's str.splitlines
        {"x\xe2\x80\xa8* forged\xe2\x80\xa9", "x\\u2028* forged\\u2029", ""},
        // bytes outside valid UTF-8: a lone continuation byte, a cut sequence, an overlong
        // slash, a surrogate, a code point past U+10FFFF, and bytes no UTF-8 holds
        {"\x9b|\xc3|\xe2\x80|\xc0\xaf|\xed\xa0\x80|\xf4\x90\x80\x80|\xfe\xff",
         "\\x9b|\\xc3|\\xe2\\x80|\\xc0\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80|\\xfe\\xff", ""},
        // a backslash is escaped, so a name holding the two characters \n reads apart from a
        // line break
        {"a\\nb \\", "a\\\\nb \\\\", ""},
        // UTF-8 of two, three and four bytes and every other printable byte stay as they are
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf ~",
         "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf ~", ""},
    };
    std::string expected;
    CaptureStdout();
    for (const auto& c : cases) {
        log_line('*', c.text);
        log_continuation(c.text);
        expected += "* " + c.first + "\n" + c.rest + "--- " + c.first + "\n" + c.rest;
    }
    EXPECT_EQ(GetCapturedStdout(), expected);
    EXPECT_EQ(dir.read("trace.txt"), expected);
}
