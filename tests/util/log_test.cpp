#include "util/log.h"
#include "util/log_output_queue.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <cstdio>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include "support/file_size_limit.h"
#include "support/standard_stream_on_pipe.h"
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

namespace {
// A file system of its own, small enough to fill, on a folder for the life of the object. It
// is mounted in a mount namespace of the test process alone, so no one else sees it and it
// goes with the process whatever happens; only a process that may mount (root) gets one.
class small_disk {
  public:
    explicit small_disk(const std::string& folder) : folder(folder) {
        mounted = unshare(CLONE_NEWNS) == 0 &&
                  mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256k") == 0;
    }
    // Detached, as the trace log keeps its file open after the test.
    ~small_disk() {
        if (mounted) umount2(folder.c_str(), MNT_DETACH);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    bool mounted;

  private:
    std::string folder;
};

// Writes a file until the file system that holds it is full.
void fill_up(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    EXPECT_EQ(errno, ENOSPC);
    close(fd);
}

}  // namespace

// A disk that fills up in the middle of a line and later has room again: the trace log drops
// the cut part, misses the lines it cannot take, says once on standard output that it misses
// them, and takes lines again after a line that says how many it missed. Where the test may
// not mount a small disk, a file size limit fails the writes the same way (a short write, then
// a failed one).
TEST_F(LogTrace, ATraceLogOutOfSpaceKeepsWholeLinesAndTakesLinesAgainWhenThereIsRoom) {
    enum class outage { full_disk, file_size_limit };
    const struct {
        outage way;
        std::string reason;
    } cases[] = {
        {outage::full_disk, "No space left on device"},
        {outage::file_size_limit, "File too large"},
    };
    // Longer than a page, so the room left in the trace log's last page on the full disk cannot
    // take one, while the short note that the trace log takes lines again fits there.
    const std::size_t long_line = 2 * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        temp_folder dir;
        const std::string folder = dir.file("disk");
        std::filesystem::create_directories(folder);
        std::optional<small_disk> disk;
        if (c.way == outage::full_disk) {
            disk.emplace(folder);
            if (!disk->mounted) continue;
        }
        const std::string trace = folder + "/trace.txt";
        const std::string filler = folder + "/filler";
        die_init(trace);
        standard_stream_on_pipe out(standard_stream_on_pipe::reader::reads);
        log_line('-', "before the outage");
        std::string expected = "- before the outage\n";
        {
            std::optional<file_size_limit> limit;
            if (c.way == outage::full_disk)
                fill_up(filler);
            else
                limit.emplace(std::filesystem::file_size(trace) + 100);
            // The first is cut part-way and taken back; the others find no room at all.
            for (char letter : {'a', 'b', 'c'}) {
                const std::string text(long_line, letter);
                log_line('*', text);
                expected += "* " + text + "\n";
                if (letter == 'a')
                    expected += "! log: trace log ``" + trace + "'' could not take a line (" +
                                c.reason + "), lines go to standard output only until it can\n";
            }
            EXPECT_EQ(dir.read("disk/trace.txt"), "- before the outage\n");
            if (c.way == outage::full_disk) std::filesystem::remove(filler);
        }
        log_line('-', "after the outage");
        log_continuation("detail");
        log_line('-', "still after");
        const std::string resumed =
            "! log: trace log takes lines again after missing 3\n"
            "- after the outage\n--- detail\n- still after\n";
        EXPECT_EQ(out.text(), expected + resumed);
        EXPECT_EQ(dir.read("disk/trace.txt"), "- before the outage\n" + resumed);
    }
}

// Standard output says that the trace log misses lines once an outage, at the first line it
// misses after taking lines: a second outage says so again, and no outage says it twice, as
// the README says.
TEST_F(LogTrace, EachOutageOfTheTraceLogIsSaidOnceOnStandardOutput) {
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    standard_stream_on_pipe out(standard_stream_on_pipe::reader::reads);
    for (int outage = 0; outage < 2; ++outage) {
        log_line('-', "taken " + std::to_string(outage));
        {
            const file_size_limit full(std::filesystem::file_size(dir.file("trace.txt")));
            // Told apart, lest repeats be folded into a count.
            for (int missed = 0; missed < 3; ++missed)
                log_line('*', "missed " + std::to_string(missed));
        }
    }
    log_line('-', "taken again");
    std::istringstream lines(out.text());
    int said = 0;
    for (std::string line; std::getline(lines, line);)
        if (line.find("'' could not take a line (File too large), lines go to standard output "
                      "only until it can") != std::string::npos)
            ++said;
    EXPECT_EQ(said, 2) << out.text();
    EXPECT_EQ(dir.read("trace.txt"),
              "- taken 0\n! log: trace log takes lines again after missing 3\n- taken 1\n"
              "! log: trace log takes lines again after missing 3\n- taken again\n");
    std::ifstream readme(OSSAWAY_SOURCE_DIR "/README.md");
    const std::string text{std::istreambuf_iterator<char>(readme), {}};
    EXPECT_NE(std::regex_replace(text, std::regex("\\s+"), " ")
                  .find("standard output says that `trace.txt` misses lines once for each outage "
                        "(when it first misses one after taking lines, not at every line it "
                        "misses)"),
              std::string::npos);
}

// A standard output that cannot take a line is not tried again: the log goes on in the trace
// log, which says so once, before the first line standard output missed, and that note waits
// while the trace log itself misses lines.
TEST_F(LogTrace, AStandardOutputThatCannotTakeALineIsLeftAndTheTraceLogSaysSoOnce) {
    const std::string note =
        "! log: standard output could not take a line (Broken pipe), lines go to the trace log "
        "only\n";
    temp_folder dir;
    die_init(dir.file("trace.txt"));
    std::optional<standard_stream_on_pipe> shown_to(standard_stream_on_pipe::reader::reads);
    log_line('-', "shown");
    EXPECT_EQ(shown_to->text(), "- shown\n");
    shown_to.reset();
    const standard_stream_on_pipe gone(standard_stream_on_pipe::reader::gone);
    {
        const file_size_limit full(std::filesystem::file_size(dir.file("trace.txt")));
        log_line('-', "missed by both");
    }
    // The writer finds the reader gone, before the end, which would count the line it never got.
    log_standard_streams_drain();
    log_line('-', "in the trace log only");
    log_line('-', "and this one");
    EXPECT_EQ(dir.read("trace.txt"),
              "- shown\n! log: trace log takes lines again after missing 1\n" + note +
                  "- in the trace log only\n- and this one\n");
}

// The trace log's last line names where the later lines go as things stand: standard output
// while it takes lines, or once it takes them again; when it is lost, nowhere. Standard error
// says once when the later lines reach neither sink, for good or until standard output takes
// lines again.
TEST_F(LogTrace, TheTraceLogsLastLineNamesASinkThatTakesLines) {
    enum class output { taking, stalled, lost };
    const std::string nowhere =
        "! log: neither the trace log nor standard output takes lines; later lines are lost\n";
    const struct {
        output state;
        std::string note;   // what the trace log says of standard output before its first line
        std::string last;   // the trace log's last line
        std::string error;  // standard error
    } cases[] = {
        {output::taking, "",
         "! log: trace log full at 256 bytes, later lines go to standard output only\n", ""},
        // the pager may go on reading: standard output then says how many lines it missed; till
        // then the lines reach neither sink (once said nowhere)
        {output::stalled,
         "! log: standard output could not take a line (Resource temporarily unavailable), "
         "lines go to the trace log only until it can\n",
         "! log: trace log full at 256 bytes, later lines go to standard output only, once it "
         "takes lines again\n",
         "! log: neither the trace log nor standard output takes lines now; lines are lost until "
         "standard output takes lines again\n"},
        // the line once read "later lines go to standard output only"
        {output::lost,
         "! log: standard output could not take a line (Broken pipe), lines go to the trace log "
         "only\n",
         "! log: trace log full at 256 bytes, and standard output takes no lines: later lines "
         "are lost\n",
         nowhere},
    };
    const size_t cap = trace_file_cap;
    trace_file_cap = 256;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        temp_folder dir;
        die_init(dir.file("trace.txt"));
        std::string shown;
        testing::internal::CaptureStderr();
        {
            // Checked once standard output is back, where a failure's message shows.
            standard_stream_on_pipe out(c.state == output::lost
                                            ? standard_stream_on_pipe::reader::gone
                                            : standard_stream_on_pipe::reader::drained);
            if (c.state == output::stalled) {
                // The reader stopped reading long ago: the queue is full.
                out.fill();
                const std::string filler(log_output_queue::bound, 'q');
                log_script_write(STDOUT_FILENO, filler.data(), filler.size());
            }
            if (c.state == output::lost) {
                // The writer finds the reader gone, before the end, which would count the line
                // it never got.
                log_script_write(STDOUT_FILENO, "gone\n", 5);
                log_standard_streams_drain();
            }
            log_line('-', "first");
            log_line('-', std::string(300, 'x'));
            log_line('-', "later");
            log_line('-', "and later");
            if (c.state == output::taking) {
                // What the writer queued is in the pipe.
                log_flush_repeats();
                shown = out.drain();
            }
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.error);
        EXPECT_EQ(dir.read("trace.txt"), c.note + "- first\n" + c.last);
        if (c.state == output::taking) {
            EXPECT_EQ(shown, "- first\n- " + std::string(300, 'x') + "\n- later\n- and later\n");
        }
    }
    trace_file_cap = cap;
}
