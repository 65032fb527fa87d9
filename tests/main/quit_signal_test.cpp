// A quit signal ends the game wherever its main thread waits: a read of a standard input that
// stays silent, the open of a named pipe; a write into a socket or a pipe whose reader stopped
// reading does not wait at all, and the end's wait for that reader is cut short.
// The game then ends as after any quit: its shut-down runs (the closing save included) and its
// status is 0. The one-shot tools stop too, and leave nothing half-written; stopped or out of
// disk, they leave the file that an earlier run wrote as it was; every tool's wait for a reader
// that stopped reading ends, with the tool's own status and the count. Each run waits for
// the game's own lines, never for a time; the bound on the end holds on a loaded machine, and
// the driver's line says how long the end took.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "quit_game.h"
#include "guide_text.h"
#include "long_recording.h"
#include "support/file_size_limit.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

// One wait of the main thread: the script's update says it is about to wait, waits once, and
// says what the call answered.
struct blocked_wait {
    const char* name;
    const char* wait;     // the body of the one update that waits
    const char* streams;  // how ossaway_held_streams holds a standard stream, or ""
    const char* waiting;  // the line that comes just before the wait
    const char* answer;   // what the call answered, as the script says it
};

void PrintTo(const blocked_wait& wait, std::ostream* out) {
    *out << wait.name;
}

const blocked_wait blocked_waits[] = {
    // A pipe held open with no line in it, as a terminal where nothing was typed.
    {"ReadOfASilentInput", "WARN('game: waiting') report(io.read('*l'))", "input",
     "! game: waiting", "answered nil, Interrupted system call"},
    // The lines of a program that writes nothing: the interrupted read raises its error, which
    // names the script's line as Lua's own does. The script lets the program end after it.
    {"LinesOfASilentProgram",
     "WARN('game: waiting') local p = io.popen('until [ -e go ]; do sleep 0.05; done')\n"
     "    report(pcall(assert(loadstring('for line in (...):lines() do end', '=case')), p))\n"
     "    io.open('go', 'w'):close() p:close()",
     "", "! game: waiting", "answered false, case:1: Interrupted system call"},
    // The starter's say() into a log socket whose reader stopped reading: the reader stops
    // after the line that says so. The large write that follows, which the socket cannot take,
    // is queued whole, and the next one behind it: neither waits, and at the quit the end
    // waits no longer for a reader that takes nothing.
    {"WriteIntoAStalledSocket",
     "local more = string.rep('x', 16777216) io.write('- game: stall_here\\n') io.flush() "
     "report(io.write(more), 'big') report(io.write('y\\n'), 'small')",
     "output stall_here", "- game: stall_here",
     "answered true, big\n! game: answered true, small\n"},
    // A named pipe that no one writes to: its open waits for a writer (or is refused at once,
    // by the engine's own io.open).
    {"OpenOfANamedPipe", "WARN('game: waiting') report(io.open('pipe', 'rt'))", "",
     "! game: waiting", "answered nil, "},
};

class QuitSignalInAWait : public testing::TestWithParam<std::tuple<blocked_wait, std::string>> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }

    void write_game(const blocked_wait& wait) {
        write_quit_game(dir, wait.wait);
        ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    }

    temp_folder dir;
};

TEST_P(QuitSignalInAWait, EndsTheGameWithItsClosingSave) {
    const auto& [wait, signal] = GetParam();
    write_game(wait);
    const std::string streams =
        *wait.streams ? std::string(OSSAWAY_HELD_STREAMS " ") + wait.streams + " --" : "";
    std::string output;
    const int status =
        drive(dir, {std::string("wait:") + wait.waiting, "signal:" + signal, ends_soon}, output, "",
              "", "", streams);
    print_end_time(output);
    // A socket's reader stopped reading: the log's lines are in the trace log only.
    EXPECT_THAT(dir.read("xdg/Ossaway/2002/trace.txt"), HasSubstr(wait.answer));
    expect_quit_with_closing_save(dir, status);
}

// The game run as another user on a pipe that root made, whose reader stopped reading, with
// /proc hidden from the game or not: nothing of the game opens the pipe anew or waits on it, so
// the game plays on past its large writes, and SIGTERM ends it with its closing save.
TEST_F(QuitSignalInAWait, AnotherUsersGameOnAStalledPipeEndsWithItsSave) {
    if (geteuid() != 0) GTEST_SKIP() << "root makes the pipe and runs the game as another user";
    const blocked_wait stalled{"",
                               "io.write('- game: stall_here\\n') io.flush()\n"
                               "    for i = 1, 4 do io.write(string.rep('x', 1048576), '\\n') end\n"
                               "    WARN('game: played on')",
                               "", "", ""};
    write_game(stalled);
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    const std::string as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    dir.write("hide_proc.sh", "mount -t tmpfs none /proc && exec " + as_nobody + " \"$@\"\n");
    // Reads up to the line, then nothing until the game has ended (at most a minute).
    const std::string reader =
        "grep -m1 -F stall_here; for i in $(seq 1 600); do grep -qF \"main: exiting\" "
        "xdg/Ossaway/2002/trace.txt 2>/dev/null && break; sleep 0.1; done";
    for (const bool hidden : {false, true}) {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizers' own runtime reads /proc as the game exits, and fails the run without it.
        if (hidden) continue;
#endif
        SCOPED_TRACE(hidden ? "/proc hidden" : "/proc as it is");
        std::filesystem::remove_all(dir.file("xdg"));
        const std::string trace_file = dir.file("xdg/Ossaway/2002/trace.txt");
        std::string output;
        const int status = drive(
            dir, {"wait:- game: stall_here", "signal:TERM", ends_soon}, output, "", "", reader,
            hidden ? "unshare --mount --propagation private sh hide_proc.sh" : as_nobody);
        print_end_time(output);
        const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
        ASSERT_EQ(status, 0) << output << trace.substr(0, 2000);
        EXPECT_THAT(trace, HasSubstr("! game: played on\n"));
        const size_t quit = trace.find("- main: got sdl quit command, exiting...\n");
        ASSERT_NE(quit, std::string::npos);
        EXPECT_NE(trace.find("! game: saved true\n", quit), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(dir.file("xdg/Ossaway/2002/savegame1.dat")));
        struct stat owner {};
        ASSERT_EQ(stat(trace_file.c_str(), &owner), 0);
        EXPECT_EQ(owner.st_uid, 65534u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    QuitSignal, QuitSignalInAWait,
    testing::Combine(testing::ValuesIn(blocked_waits), testing::Values("TERM", "INT", "HUP")),
    [](const testing::TestParamInfo<std::tuple<blocked_wait, std::string>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param);
    });

// Text that zlib takes a while over: words with a sprinkling of noise.
std::string slow_to_pack(size_t size) {
    std::mt19937 random(11);
    const std::string words = "the quick brown fox jumps over the lazy dog ";
    std::string text(size, ' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>(words[i % words.size()] ^ (random() % 7 == 0));
    return text;
}

struct stopped_tool {
    const char* name;
    std::function<void(const temp_folder&)> make;  // the tool's input, and what stands before
    const char* arguments;
    const char* working;    // a line that comes once it is at work
    const char* line;       // its line when a quit signal stopped it
    const char* full_line;  // its line when the disk took no more
    const char* kept;       // a file that stood before the run and stays byte for byte
    const char* temporary;  // what it writes while at work, which must not be left
};

void PrintTo(const stopped_tool& tool, std::ostream* out) {
    *out << tool.name;
}

const stopped_tool stopped_tools[] = {
    // A good archive that an earlier run wrote stands where the new one goes.
    {"Glob",
     [](const temp_folder& dir) {
         dir.write("big.txt", slow_to_pack(2000000));
         std::string list;
         for (int n = 0; n < 400; ++n) list += "big.txt\n";
         dir.write("list.txt", list);
         glob_bytes::archive earlier;
         earlier.add("a.txt", "an archive an earlier run wrote");
         dir.write("temp.glob", earlier.finish());
     },
     "-glob list.txt", "- fileglob create: adding big.txt",
     "! main: -glob stopped by a quit signal; temp.glob is not written",
     "* fileglob create fatal: error writing temp.glob", "temp.glob", "temp.glob.part"},
    // The listing goes to the standard output, and the recording is listed from the copy
    // unpacked beside it, which goes at any end.
    {"DumpReplay",
     [](const temp_folder& dir) {
         copy_sample_archives(dir);
         write_long_recording(dir.file("replay.rpl"), 4000000);
     },
     "-dumpreplay replay.rpl 0 2000000000", "- control open: dumping...",
     "! main: -dumpreplay stopped by a quit signal; the listing is cut short",
     "* playcontroller playback init fatal: couldn't write the unpacked replay replay.rpl.raw",
     "replay.rpl", "replay.rpl.raw"},
};

// How a tool's run is cut off before its end: a quit signal once it is at work, or a disk that
// takes no more than a megabyte of any file (a file size limit, which fails writes past it as
// a full disk does, for root too).
enum class cut_off { quit_signal, full_disk };

void PrintTo(cut_off cut, std::ostream* out) {
    *out << (cut == cut_off::quit_signal ? "StoppedByAQuitSignal" : "OnAFullDisk");
}

class QuitSignalInATool : public testing::TestWithParam<std::tuple<stopped_tool, cut_off>> {};

TEST_P(QuitSignalInATool, EndsWithWhatStoodBeforeKeptAndNothingHalfWritten) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const auto& [tool, cut] = GetParam();
    temp_folder dir;
    tool.make(dir);
    const std::string kept = dir.read(tool.kept);
    std::string output;
    int status = 0;
    if (cut == cut_off::quit_signal) {
        status = drive(dir, {std::string("wait:") + tool.working, "signal:TERM", ends_soon}, output,
                       tool.arguments);
    } else {
        const file_size_limit full_disk(1000000);
        status = drive(dir, {ends_soon}, output, tool.arguments);
    }
    print_end_time(output);
    // The end of what it wrote: a listing runs to millions of lines.
    const std::string end = output.substr(output.size() - std::min<size_t>(output.size(), 4000));
    EXPECT_EQ(status, 255) << end;
    EXPECT_EQ(dir.read(tool.kept), kept);
    EXPECT_FALSE(std::filesystem::exists(dir.file(tool.temporary)));
    if (cut == cut_off::full_disk) {
        EXPECT_THAT(end, HasSubstr(tool.full_line));
        return;
    }
    EXPECT_THAT(end, HasSubstr(std::string(tool.line) + "\n"));
    EXPECT_THAT(folded_readme(), HasSubstr("\"" + std::string(tool.line) + "\" and status -1"));
}

// A listing's reader that stopped reading for good, a log socket no one reads: the tool waits
// for it, as it waits for any slow reader, but a quit signal ends that wait too.
TEST(QuitSignalInATool, StopsAListingWhoseReaderStoppedReading) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const stopped_tool& dump = stopped_tools[1];
    temp_folder dir;
    dump.make(dir);
    std::string output;
    const int status =
        drive(dir, {std::string("wait:") + dump.working, "signal:TERM", ends_soon}, output,
              dump.arguments, "", "", std::string(OSSAWAY_HELD_STREAMS " output dumping... --"));
    print_end_time(output);
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    EXPECT_EQ(status, 255) << trace;
    EXPECT_THAT(trace, HasSubstr(std::string(dump.line) + "\n"));
    // What the reader never took is counted.
    EXPECT_THAT(trace, HasSubstr("! log: standard output took"));
    EXPECT_FALSE(std::filesystem::exists(dir.file(dump.temporary)));
}

// A listing's reader that reads, 1 KiB every 10 ms, 1.3 MB of it (13 s of its reading):
// a quit signal ends the tool's wait for it no later than the grace after it, as at the game's
// end, however steadily it reads; the listing is cut short and says so, with status -1.
TEST(QuitSignalInATool, EndsTheWaitForAReaderThatReadsWithinTheGrace) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const stopped_tool& dump = stopped_tools[1];
    constexpr int frames = 70000;
    temp_folder dir;
    copy_sample_archives(dir);
    write_long_recording(dir.file("replay.rpl"), frames);
    const std::string trace_file = "xdg/Ossaway/2002/trace.txt";
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start(dump.arguments);
    std::string got;
    bool signalled = false;
    while (game.running()) {
        got += game.read_slowly(10);
        if (signalled || !game.holds(trace_file, dump.working)) continue;
        game.signal(SIGTERM);
        signalled = true;
    }
    EXPECT_EQ(game.finish(), 255) << dir.read("script.txt");
    got += game.read();
    EXPECT_THAT(dir.read(trace_file), HasSubstr(std::string(dump.line) + "\n"));
    EXPECT_THAT(got, Not(HasSubstr(std::to_string(8 + 12 * (frames - 1)) + ",next_frame")));
}

// A listing sent into a file on a disk that fills up loses its rest: the tool says so, with a
// failing status, and the copy it listed from goes all the same.
TEST(ToolOnAFullDisk, DumpReplaySaysItsListingIsCutShort) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    copy_sample_archives(dir);
    // Its unpacked copy (12 bytes a frame) fits the disk; its listing (19 a frame) does not.
    write_long_recording(dir.file("replay.rpl"), 70000);
    std::string output;
    int status = 0;
    {
        const file_size_limit full_disk(1000000);
        status = drive(dir, {ends_soon}, output, "-dumpreplay replay.rpl 0 2000000000");
    }
    // The output is cut too: the line is in the trace log.
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    const std::string line =
        "* main: -dumpreplay could not write its whole listing to the "
        "standard output; the listing is cut short";
    EXPECT_EQ(status, 255) << trace;
    EXPECT_THAT(trace, HasSubstr(line + "\n"));
    EXPECT_THAT(trace, Not(HasSubstr("dump finished")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("replay.rpl.raw")));
    EXPECT_THAT(folded_readme(), HasSubstr("\"" + line + "\" and status -1"));
}

// A one-shot tool whose standard output is a pipe, full before the tool starts, that its reader
// never reads: its end waits for that reader, and a quit signal ends the wait as every tool takes
// one. The tool ends with the status it has without the quit, and the trace log counts what the
// reader never got. The signal comes once the trace log shows the tool at work.
struct waiting_tool {
    const char* name;
    const char* arguments;
    const char* start_line;
};

void PrintTo(const waiting_tool& tool, std::ostream* out) {
    *out << tool.name;
}

const waiting_tool waiting_tools[] = {
    {"Help", "-help", "- main: -help specified, listing the options"},
    // Its checking answers in full whenever the signal comes; the archives all pass.
    {"Validate", "-validate", "- main: -validate specified, checking glob files"},
};

class QuitSignalInAToolsWait : public testing::TestWithParam<std::tuple<waiting_tool, int>> {};

TEST_P(QuitSignalInAToolsWait, EndsItWithTheToolsStatusAndTheCount) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const waiting_tool tool = std::get<0>(GetParam());
    const int signal = std::get<1>(GetParam());
    temp_folder dir;
    for (const std::string which : {"data", "world", "music"}) {
        glob_bytes::archive archive;
        archive.add(which + "/file.txt", std::string(400, 'x') + which);
        dir.write(which + ".glob", archive.finish());
    }
    const std::string trace_file = "xdg/Ossaway/2002/trace.txt";
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.fill();
    game.start(tool.arguments);
    ASSERT_TRUE(game.wait_until([&] { return game.holds(trace_file, tool.start_line); }))
        << dir.read("script.txt");
    game.signal(signal);
    // The wait is over once the trace log counts what the reader never took, its last line; a
    // tool held in its wait never writes it (and is stopped when the test ends).
    ASSERT_TRUE(game.wait_until([&] {
        return game.holds(trace_file, "! log: standard output took none of the last ");
    })) << dir.read(trace_file);
    EXPECT_EQ(game.finish(), 0) << dir.read("script.txt");
    EXPECT_THAT(folded_readme(),
                HasSubstr("a quit signal (SIGTERM, SIGINT, SIGHUP) ends that wait in each of them "
                          "alike"));
}

INSTANTIATE_TEST_SUITE_P(QuitSignal, QuitSignalInAToolsWait,
                         testing::Combine(testing::ValuesIn(waiting_tools),
                                          testing::Values(SIGTERM, SIGINT)),
                         [](const testing::TestParamInfo<std::tuple<waiting_tool, int>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == SIGTERM ? "TERM" : "INT");
                         });

INSTANTIATE_TEST_SUITE_P(QuitSignal, QuitSignalInATool,
                         testing::Combine(testing::ValuesIn(stopped_tools),
                                          testing::Values(cut_off::quit_signal,
                                                          cut_off::full_disk)),
                         [](const testing::TestParamInfo<std::tuple<stopped_tool, cut_off>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    testing::PrintToString(std::get<1>(info.param));
                         });

}  // namespace
