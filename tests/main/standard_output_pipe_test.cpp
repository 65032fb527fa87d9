// The game's standard output on a pipe that a reader holds as a player's may: read slowly, full
// before the game starts, never read again. The log's lines and the scripts' own writes reach
// the reader whole and in order, a line cut at the end is counted, what no sink took is said on
// standard error, start-up never waits on the pipe, and a program a script starts gets the pipe
// as the game was given it. Each run waits for the game's own lines, never for a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "guide_text.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <sys/syscall.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using testing::HasSubstr;

namespace {

const std::string& trace_file = title_game_trace_file;

// Runs the game in `dir` with a slow reader on its standard output, as a pager or a busy terminal
// reads: 1 KiB every 5 ms. What the reader got, and the game's exit status in `status`.
std::string run_with_a_slow_reader(const temp_folder& dir, int& status) {
    game_on_fifo game(dir);
    status = -1000;
    if (!game.opened()) return "";
    game.start();
    std::string got;
    while (game.running()) got += game.read_slowly();
    status = game.finish();
    return got + game.read();
}

// A slow reader, as a pager or a busy terminal reads: 1 KiB every 5 ms. The game logs
// 6,000-byte lines and says a short line of its own each update; every line the reader gets is
// a whole line the game wrote, the log's or the script's, in the order written.
TEST(StandardOutputPipe, ASlowReaderGetsWholeLinesInTheOrderWritten) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game(dir,
                     "    WARN('game: long ' .. update .. ' ' .. string.rep('x', 6000))\n"
                     "    io.write('- game: s ', update, '\\n') io.flush()\n"
                     "    if update == 160 then exit() end");
    int status = 0;
    std::string got = run_with_a_slow_reader(dir, status);
    ASSERT_EQ(status, 0) << dir.read("script.txt");
    const std::string trace = dir.read(trace_file);
    // A line the game cut at its end is counted in the trace log's last line.
    if (!got.empty() && got.back() != '\n') {
        EXPECT_THAT(trace, HasSubstr("! log: standard output took only part of"));
        got.erase(got.rfind('\n') + 1);
    }
    const std::string long_tail(6000, 'x');
    std::vector<long long> order;
    int longs = 0, says = 0;
    for (const std::string& line : split_lines(got)) {
        ASSERT_TRUE(line.size() >= 2 && std::string("-!*&").find(line[0]) != std::string::npos &&
                    line[1] == ' ')
            << line.substr(0, 200);
        if (line.find("game: long ") != std::string::npos) {
            const long long update = number_after(line, "! game: long ");
            ASSERT_TRUE(line == "! game: long " + std::to_string(update) + " " + long_tail)
                << line.substr(0, 200);
            order.push_back(2 * update);
            ++longs;
        } else if (line.find("game: s ") != std::string::npos) {
            const long long update = number_after(line, "- game: s ");
            ASSERT_TRUE(line == "- game: s " + std::to_string(update)) << line.substr(0, 200);
            order.push_back(2 * update + 1);
            ++says;
        }
    }
    EXPECT_GT(longs, 0);
    EXPECT_GT(says, 0);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
    EXPECT_THAT(folded_readme(),
                HasSubstr("standard output holds whole lines only, the log's and the game's own "
                          "in the order they were written, none inside another"));
    EXPECT_THAT(folded_section("## The log"),
                HasSubstr("A game's writes keep their place among the engine's lines, none "
                          "inside another"));
}

// A script's large write, 2 MB or more than the queue's bound, with a line of its own each
// update, to a reader at full speed and at 1 KiB every 5 ms: every byte arrives whole and in
// order, or the write answered nil and the trace log counts what was lost. Each row is a game
// of its own, so that none takes long at load.
class LargeWrite : public testing::TestWithParam<std::tuple<long long, bool>> {};

TEST_P(LargeWrite, ArrivesWholeOrIsRefusedAndCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const long long size = std::get<0>(GetParam());
    const bool slow = std::get<1>(GetParam());
    temp_folder dir;
    // The frame of exit() runs its remaining updates: those write nothing more.
    write_title_game(dir,
                     "    if update > 40 then return end\n"
                     "    if update == 2 then\n"
                     "        local taken = io.write(string.rep('B', " +
                         std::to_string(size) +
                         "))\n"
                         "        io.write('\\n')\n"
                         "        WARN('game: big ' .. tostring(taken ~= nil))\n"
                         "    end\n"
                         "    io.write('- game: upd ', update, '\\n')\n"
                         "    if update == 40 then exit() end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    while (game.running()) got += slow ? game.read_slowly() : game.read_as_it_comes();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    const std::string trace = dir.read(trace_file);
    const bool taken = trace.find("! game: big true") != std::string::npos;
    ASSERT_TRUE(taken || trace.find("! game: big false") != std::string::npos) << trace;
    // 100 MB is over the queue's bound; 2 MB fits.
    EXPECT_EQ(taken, size < 64LL << 20);
    long long next = 1;
    for (const std::string& line : split_lines(got)) {
        if (line.rfind("- game: upd ", 0) == 0) {
            ASSERT_EQ(line, "- game: upd " + std::to_string(next)) << line.substr(0, 200);
            ++next;
        } else if (line.rfind("BBBB", 0) == 0) {
            EXPECT_TRUE(taken);
            ASSERT_EQ(line.size(), static_cast<std::size_t>(size)) << line.substr(0, 200);
            ASSERT_EQ(line.find_first_not_of('B'), std::string::npos);
        }
    }
    EXPECT_EQ(next, 41);
    if (!taken) {
        EXPECT_THAT(trace, HasSubstr("! log: standard output could not take a line "
                                     "(Resource temporarily unavailable)"));
        EXPECT_THAT(got, HasSubstr("! log: standard output takes lines again after "
                                   "missing 1\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(StandardOutputPipe, LargeWrite,
                         testing::Combine(testing::Values(2000000LL, 100000000LL), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<long long, bool>>& info) {
                             return std::string(std::get<0>(info.param) < 64LL << 20
                                                    ? "TwoMegabytes"
                                                    : "OverTheQueuesBound") +
                                    (std::get<1>(info.param) ? "SlowReader" : "FullSpeedReader");
                         });

// A log line that comes while a script's line is unfinished waits behind it: the reader gets
// both lines whole.
TEST(StandardOutputPipe, ALogLineWaitsBehindAScriptsUnfinishedLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game(dir,
                     "    if update > 1 then return end\n"
                     "    io.write('- game: loading the level... ')\n"
                     "    WARN('game: the engine says something')\n"
                     "    io.write('done\\n') exit()");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    while (game.running()) got += game.read_as_it_comes();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    const std::vector<std::string> lines = split_lines(got);
    const auto script = std::find(lines.begin(), lines.end(), "- game: loading the level... done");
    ASSERT_NE(script, lines.end()) << got;
    EXPECT_EQ(std::find(script, lines.end(), "! game: the engine says something"), script + 1)
        << got;
}

// A 200,015-byte line that the pipe took in part when the game ended stays cut for its reader,
// and the trace log's last line counts it, with the lines missed after it.
TEST(StandardOutputPipe, ALineCutAtTheEndIsCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    // Once: a slow frame runs more than one update before the exit ends the game.
    write_title_game(dir,
                     "    if update > 1 then return end\n"
                     "    WARN('game: cut ' .. string.rep('x', 200000)) exit()");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    const std::string got = game.read();
    const std::string trace = dir.read(trace_file);
    const std::string cut = "! game: cut " + std::string(200000, 'x') + "\n";
    ASSERT_THAT(trace, HasSubstr(cut));
    const size_t at = got.find("! game: cut ");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(got.size() - at, cut.size());
    EXPECT_EQ(got.substr(at), cut.substr(0, got.size() - at));
    EXPECT_TRUE(std::regex_search(trace, std::regex("\n! log: standard output took only part of "
                                                    "a line, and none of the [1-9][0-9]* lines "
                                                    "after it\n$")))
        << trace.substr(trace.size() - std::min<size_t>(trace.size(), 300));
    EXPECT_THAT(folded_readme(),
                HasSubstr("\"! log: standard output took only part of a line, and none of the N "
                          "lines after it\""));
}

// A pipe another writer filled before the game started: start-up never waits on it, the title
// comes, and at the end, after 2 s in which the reader took nothing, the trace log counts every
// line standard output missed, the two that came before the trace log opened included.
TEST(StandardOutputPipe, APipeFullAtTheStartHoldsNothing) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game(dir, "    exit()");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.fill();
    game.start();
    const bool title =
        game.wait_until([&] { return game.holds(trace_file, "! game: title open"); });
    EXPECT_EQ(game.finish(title ? 120 : 0), 0) << dir.read("script.txt");
    ASSERT_TRUE(title) << dir.read(trace_file);
    const std::string trace = dir.read(trace_file);
    const std::vector<std::string> lines = split_lines(trace);
    ASSERT_GE(lines.size(), 3u);
    // Every line but the count, and the two folder lines before the trace log.
    EXPECT_EQ(lines.back(), "! log: standard output took none of the last " +
                                std::to_string(lines.size() + 1) + " lines");
    const std::string got = game.read();
    EXPECT_EQ(got.find_first_not_of('f'), std::string::npos) << got.substr(0, 200);
    EXPECT_THAT(folded_readme(),
                HasSubstr("does not hold the game either, from the game's first line on, a pipe "
                          "that was full before the game started included"));
}

// Whether a dd started in `folder` waits to write into a pipe: asleep where the kernel names
// the wait, or in its write call.
bool dd_waits_on_a_pipe(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path() / "cwd", error) != folder) continue;
        std::string comm, wchan, state;
        long call = -1;
        std::ifstream(entry.path() / "comm") >> comm;
        std::ifstream(entry.path() / "wchan") >> wchan;
        std::ifstream(entry.path() / "syscall") >> call;
        std::ifstream(entry.path() / "stat") >> state >> state >> state;
        if (comm == "dd" && state == "S" &&
            (wchan.find("pipe_write") != std::string::npos || call == SYS_write))
            return true;
    }
    return false;
}

// What os.execute and io.popen start gets standard output as the game was given it: a dd that
// writes into the pipe, which the test fills first, waits until the reader makes room, as it
// would outside the game, and writes all its bytes.
TEST(StandardOutputPipe, AProgramAScriptStartsWaitsOnAFullPipe) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    const std::string dd = "dd if=/dev/zero bs=65536 count=1 2> ";
    write_title_game(dir,
                     "    if not executed and exists('full 1') then\n"
                     "        executed = true\n"
                     "        WARN('game: execute ' .. tostring(os.execute('" +
                         dd +
                         "execute.txt')))\n"
                         "    elseif executed and not opened and exists('full 2') then\n"
                         "        opened = true\n"
                         "        local program = io.popen('" +
                         dd +
                         "popen.txt', 'w')\n"
                         "        WARN('game: popen closed ' .. tostring(program:close()))\n"
                         "        exit()\n"
                         "    end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    std::size_t zeros = 0;
    const auto read_zeros = [&] {
        const std::string got = game.read();
        zeros += static_cast<std::size_t>(std::count(got.begin(), got.end(), '\0'));
    };
    ASSERT_TRUE(game.wait_until([&] {
        read_zeros();
        return game.holds(trace_file, "! game: title open");
    }));
    int step = 0;
    for (const char* program : {"execute ", "popen closed "}) {
        SCOPED_TRACE(program);
        const std::string answer = std::string("! game: ") + program;
        game.fill();
        dir.write("full " + std::to_string(++step), "");
        ASSERT_TRUE(game.wait_until([&] {
            return dd_waits_on_a_pipe(dir.path()) || game.holds(trace_file, answer);
        })) << dir.read(trace_file);
        EXPECT_FALSE(game.holds(trace_file, answer)) << "dd did not wait for the pipe";
        ASSERT_TRUE(game.wait_until([&] {
            read_zeros();
            return game.holds(trace_file, answer);
        }));
    }
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    read_zeros();
    EXPECT_EQ(zeros, 2u * 65536u);
    EXPECT_THAT(dir.read(trace_file), HasSubstr("! game: execute 0\n"));
    EXPECT_THAT(dir.read(trace_file), HasSubstr("! game: popen closed true\n"));
    for (const char* said : {"execute.txt", "popen.txt"})
        EXPECT_THAT(dir.read(said), HasSubstr("1+0 records out")) << said;
    EXPECT_THAT(folded_readme(),
                HasSubstr("The programs that a script starts (`os.execute`, `io.popen`) get "
                          "standard output and error as the game was given them, so one that "
                          "writes into a full pipe waits for its reader, as it would outside the "
                          "game."));
    EXPECT_THAT(folded_section("## The log"),
                HasSubstr("The programs that `os.execute` and `io.popen` start get standard "
                          "output and error as the game was given them"));
}

// A program a script starts writes into the pipe itself: it starts once the reader has taken the
// game's earlier lines, as after a C program's fflush before system(). 90 KB of the log's lines,
// more than the pipe holds and few enough that a busy machine's slow reader takes them well
// within a program start's 2 s, wait for it when the script writes a line and starts a program
// that writes another, 20 times: each program's line arrives whole, on its own line, after the
// script's line before it and every line before that.
TEST(StandardOutputPipe, AProgramsLinesFollowTheGamesEarlierLines) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    for (const std::string start :
         {"os.execute('echo B' .. i)", "io.popen('echo B' .. i, 'w'):close()"}) {
        SCOPED_TRACE(start);
        temp_folder dir;
        write_title_game(dir,
                         "    if update > 1 then return end\n"
                         "    for line = 1, 15 do\n"
                         "        WARN('game: long ' .. line .. ' ' .. string.rep('x', 6000))\n"
                         "    end\n"
                         "    for i = 1, 20 do io.write('A', i, '\\n') " +
                             start +
                             " end\n"
                             "    exit()");
        int status = 0;
        const std::string got = run_with_a_slow_reader(dir, status);
        ASSERT_EQ(status, 0) << dir.read("script.txt");
        std::vector<std::string> expected;
        for (int line = 1; line <= 15; ++line)
            expected.push_back("! game: long " + std::to_string(line) + " " +
                               std::string(6000, 'x'));
        for (int i = 1; i <= 20; ++i) {
            expected.push_back("A" + std::to_string(i));
            expected.push_back("B" + std::to_string(i));
        }
        // The game's lines and the programs', and every piece of a line that another cut.
        std::vector<std::string> lines;
        for (const std::string& line : split_lines(got))
            if (line.rfind("! game: long ", 0) == 0 ||
                !(line.size() >= 2 && std::string("-!*&").find(line[0]) != std::string::npos &&
                  line[1] == ' '))
                lines.push_back(line);
        for (std::size_t at = 0; at < std::min(lines.size(), expected.size()); ++at)
            ASSERT_TRUE(lines[at] == expected[at])
                << "line " << at << ": " << lines[at].substr(0, 200);
        EXPECT_EQ(lines.size(), expected.size());
    }
    EXPECT_THAT(folded_readme(),
                HasSubstr("A program that a script starts begins once the game's earlier "
                          "lines, waiting in the queue for a slow reader, are written out, so "
                          "that its output follows them"));
    EXPECT_THAT(folded_section("## The log"),
                HasSubstr("A program that `os.execute` or `io.popen` starts begins once the "
                          "game's earlier lines, waiting for a slow reader, are written out, so "
                          "that its output follows them"));
}

// Standard output and error are one file (a terminal, `2>&1`), read at full speed from a pipe, a
// socket or a terminal: the script writes 5,000 lines to each in turn, then starts a program that
// says a line. Each line reaches the reader as soon as it can read it, whichever stream wrote it:
// the program's start finds them all written and waits for nothing, and every line arrives whole,
// in order, the program's after them.
TEST(StandardOutputPipe, LinesOfBothStreamsInOneFileGoOutAtOnce) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    for (const game_output reader :
         {game_output::pipe, game_output::socket, game_output::terminal}) {
        SCOPED_TRACE(static_cast<int>(reader));
        temp_folder dir;
        write_title_game(dir,
                         "    if update ~= 2 then return end\n"
                         "    for n = 1, 5000 do\n"
                         "        io.stdout:write('- game: out ', n, '\\n')\n"
                         "        io.stderr:write('- game: err ', n, '\\n')\n"
                         "    end\n"
                         "    os.execute('echo \"- program: P\"')\n"
                         "    exit()");
        game_on_fifo game(dir, reader);
        ASSERT_TRUE(game.opened());
        game.error_with_output();
        game.start();
        std::string got;
        while (game.running()) got += game.read_as_it_comes();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        got += game.read();
        std::vector<std::string> lines = game_lines(got);
        std::vector<std::string> expected;
        for (int n = 1; n <= 5000; ++n) {
            expected.push_back("- game: out " + std::to_string(n));
            expected.push_back("- game: err " + std::to_string(n));
        }
        EXPECT_TRUE(lines == expected) << lines.size() << " lines";
        const std::vector<std::string> all = split_lines(got);
        const auto last = std::find(all.begin(), all.end(), "- game: err 5000");
        EXPECT_NE(std::find(last, all.end(), "- program: P"), all.end());
        const std::string trace = dir.read(trace_file);
        for (const char* held : {"is slow", "took nothing", "began before"})
            EXPECT_THAT(trace, testing::Not(HasSubstr(held)));
    }
}

// When neither trace.txt (at its 8 MiB bound, or a folder of that name) nor standard output
// (a reader that stopped reading) takes lines, standard error says so once, of the log's lines
// and of a script's prints alike (which trace.txt never takes: it can fill only with the log's);
// a reader that resumes is told how many lines it missed.
// Each row is a game of its own, each writing some 80 MB, so that none takes long at load.
struct no_sink_row {
    const char* name;
    bool folder;   // else trace.txt at its bound
    bool resumes;  // else the reader never reads
    bool prints;   // else the log's lines
};

void PrintTo(const no_sink_row& row, std::ostream* out) {
    *out << row.name;
}

class NoSinkTakesLines : public testing::TestWithParam<no_sink_row> {};

TEST_P(NoSinkTakesLines, StandardErrorSaysSoOnce) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const std::string said =
        "! log: neither the trace log nor standard output takes lines now; lines are lost until "
        "standard output takes lines again";
    const no_sink_row& row = GetParam();
    EXPECT_THAT(folded_readme(), HasSubstr("(\"" + said +
                                           "\", when `trace.txt` is full or cannot "
                                           "be opened and the reader stopped reading"));
    temp_folder dir;
    if (row.folder) std::filesystem::create_directories(dir.file(trace_file));
    // 100 updates of 400 distinct lines of over 2,000 bytes: past trace.txt's bound and
    // the queue's; then a line an update, until the test says stop.
    const std::string say = row.prints ? "print('! ' .. " : "WARN(";
    write_title_game(dir,
                     "    if update <= 100 then\n"
                     "        for line = 1, 400 do\n"
                     "            " +
                         say +
                         "'game: u ' .. update .. ' l ' .. line .. ' ' .. "
                         "string.rep('y', 2000))\n"
                         "        end\n"
                         "        return\n"
                         "    end\n"
                         "    if update == 101 then io.open('light', 'w'):close() end\n"
                         "    " +
                         say +
                         "'game: light ' .. update)\n"
                         "    if exists('stop') then exit() end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    ASSERT_TRUE(game.wait_until([&] {
        return std::filesystem::exists(dir.file("light")) && game.holds("err.txt", said);
    })) << dir.read("err.txt");
    std::string got;
    if (row.resumes) {
        ASSERT_TRUE(game.wait_until([&] {
            got += game.read();
            return got.find("! game: light") != std::string::npos;
        }));
    }
    dir.write("stop", "");
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    const std::vector<std::string> errors = split_lines(dir.read("err.txt"));
    EXPECT_EQ(
        std::count_if(errors.begin(), errors.end(),
                      [](const std::string& line) { return line.rfind("! log: neither", 0) == 0; }),
        1)
        << dir.read("err.txt");
    if (!row.resumes) return;
    // A short line may find room that a long one did not: each count says what was
    // missed since the one before.
    const std::string resumed = "! log: standard output takes lines again after missing ";
    long long missed = 0;
    const std::vector<std::string> lines = split_lines(got);
    for (const std::string& line : lines)
        if (line.rfind(resumed, 0) == 0) missed += number_after(line, resumed);
    const auto heavy_taken = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("! game: u ", 0) == 0;
    });
    EXPECT_GE(missed, 100 * 400 - heavy_taken) << got.substr(0, 400);
}

const no_sink_row no_sink_rows[] = {
    {"TraceFolderReaderNeverReads", true, false, false},
    {"TraceFolderReaderResumes", true, true, false},
    {"TraceAtItsBoundReaderNeverReads", false, false, false},
    {"TraceAtItsBoundReaderResumes", false, true, false},
    {"TraceFolderReaderNeverReadsPrints", true, false, true},
    {"TraceFolderReaderResumesPrints", true, true, true},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputPipe, NoSinkTakesLines, testing::ValuesIn(no_sink_rows),
                         [](const testing::TestParamInfo<no_sink_row>& info) {
                             return info.param.name;
                         });

}  // namespace
