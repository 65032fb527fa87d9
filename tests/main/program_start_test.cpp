// The programs a script starts (os.execute, io.popen) beside readers of the game's standard
// streams that stall, read slowly or read very slowly: a program start waits for a reader at most
// 2 s and not again for one that took nothing for 2 s, the game says once when a program went
// ahead of its earlier lines, and every line arrives whole, the program's between the game's.
// Each run waits for the game's own lines or files, never for a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string& trace_file = title_game_trace_file;

// How many lines of `text` hold `words`.
long lines_holding(const std::string& text, const std::string& words) {
    const std::vector<std::string> lines = split_lines(text);
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(words) != std::string::npos;
    });
}

// The game's queued line number `n`, 100 bytes with its line end.
std::string queued_line(long n) {
    const std::string head = "- game: q " + std::to_string(n) + " ";
    return head + std::string(99 - head.size(), 'q');
}

// Lua that writes queued_line(1) to queued_line(`lines`) to standard output.
std::string queue_lines(long lines) {
    return "for n = 1, " + std::to_string(lines) +
           " do local head = '- game: q ' .. n .. ' ' "
           "io.write(head, string.rep('q', 99 - #head), '\\n') end";
}

// Standard output and error are two files, one read as it comes, the other never (a launcher that
// reads only one of them; `| less` left on its first screen). The title writes 200 KB to the
// stalled one, then starts a program once an update for 10 updates: the game waits for that
// reader once, on a pipe, and says so once; the later programs start without a wait, and the end
// says how many programs went ahead of that file's lines and how many of them waited. A socket's
// reader counts as stalled only after 5 s in which it took nothing, so that a slow one is not
// taken for stopped: the programs wait for it until then, at most 2 s each. A terminal, which
// gives no count, the same after 15 s, whether nobody reads it or Ctrl-S stopped it: 300 KB, then
// 20 programs, of which 8 at most wait (7 whole waits of 2 s, and one to the 15 s). The time the
// programs run is not the reader's time to take bytes again: a wait given up stays given up.
// No program starts after the one whose wait gave up on the reader waits. A reader whose pipe
// holds nothing yet when the first start looks at it waits for the game's writer (a busy machine
// that has not run it yet): its 2 s, and the wait's, start when the lines reach it, so that it
// is still waited for once, however late they reach it. The last row makes that so at any load:
// the stalled file's lines are an unfinished line in the first start's update, which the writer
// holds until the start, after 160 KB of lines to the other file, whose reader takes them 1 KiB
// every 5 ms, so that the start waits for that one first, for part of the 2 s.
TEST(ProgramStart, WaitsNotAgainForAReaderThatTookNothing) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* name;
        bool error_stalls;  // else standard output stalls
        game_output output;
        const char* program;
        int waits;             // at most
        int starts = 10;       // one an update
        long queued = 200000;  // bytes to the stalled file before them
        bool ctrl_s = false;   // a terminal stopped by Ctrl-S, whose reader reads it
        // Bytes of lines to standard output, the read file, which its reader takes slowly, before
        // the stalled file's unfinished line in the first start's update; else 0, the stalled
        // file's line in the first update.
        long read_first = 0;
    } cases[] = {
        {"os.execute beside a stalled standard error", true, game_output::pipe,
         "os.execute('true')", 1},
        {"io.popen beside a stalled standard error", true, game_output::pipe,
         "io.popen('true'):close()", 1},
        {"os.execute beside a stalled standard output", false, game_output::pipe,
         "os.execute('true')", 1},
        {"io.popen beside a stalled standard output", false, game_output::pipe,
         "io.popen('true'):close()", 1},
        {"os.execute beside a stalled socket", false, game_output::socket, "os.execute('true')", 3},
        {"os.execute beside a terminal nobody reads", false, game_output::terminal,
         "os.execute('true')", 8, 20, 300000},
        {"os.execute beside a terminal stopped by Ctrl-S", false, game_output::terminal,
         "os.execute('true')", 8, 20, 300000, true},
        {"io.popen beside a standard error whose line reaches it at the start, after a slowly "
         "read standard output",
         true, game_output::pipe, "io.popen('true'):close()", 1, 10, 200000, false, 160000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        const std::string stalled_stream = c.error_stalls ? "io.stderr" : "io.stdout";
        const std::string read_stream = c.error_stalls ? "io.stdout" : "io.stderr";
        const std::string last = std::to_string(c.starts + 1);
        const std::string stalled_write =
            c.read_first > 0
                ? "    if update == 2 then " + queue_lines(c.read_first / 100) + " " +
                      stalled_stream + ":write(string.rep('z', " + std::to_string(c.queued) +
                      ")) end\n"
                : "    if update == 1 then " + stalled_stream + ":write(string.rep('z', " +
                      std::to_string(c.queued - 1) + "), '\\n') end\n";
        write_title_game(dir, "    if update > " + last + " then return end\n" + stalled_write +
                                  "    if update >= 2 then WARN('game: start ' .. (update - 1)) " +
                                  c.program + " end\n    " + read_stream +
                                  ":write('- game: read ', update, '\\n')\n"
                                  "    if update == " +
                                  last + " then exit() end");
        game_on_fifo game(dir, c.output);
        ASSERT_TRUE(game.opened());
        ASSERT_TRUE(game.error_on_a_pipe());
        if (c.ctrl_s) {
            ASSERT_TRUE(game.stop_terminal());
        }
        game.start();
        std::string got;
        // What a terminal stopped by Ctrl-S gave its reader, who reads it as it comes.
        std::string stopped_got;
        while (game.running()) {
            got += c.read_first > 0 ? game.read_slowly()
                   : c.error_stalls ? game.read()
                                    : game.read_error();
            if (c.ctrl_s) stopped_got += game.read();
        }
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        got += c.error_stalls ? game.read() : game.read_error();
        if (c.ctrl_s) stopped_got += game.read();
        EXPECT_EQ(stopped_got, "") << "the terminal was not stopped";
        EXPECT_TRUE(holds_in_order(split_lines(got), c.starts + 1,
                                   [](long n) { return "- game: read " + std::to_string(n); }));
        const std::string trace = dir.read(trace_file);
        const std::string stalled_name = c.error_stalls ? "standard error" : "standard output";
        const std::string stall = c.output == game_output::socket     ? "5"
                                  : c.output == game_output::terminal ? "15"
                                                                      : "2";
        EXPECT_EQ(lines_holding(trace, "programs that scripts start do not wait"), 1) << trace;
        const std::string stalled_words =
            "! log: " + stalled_name + " took nothing for " + stall +
            " s: programs that scripts start do not wait for it while it takes nothing, and "
            "their output may come before the game's earlier lines\n";
        EXPECT_THAT(trace, HasSubstr(stalled_words));
        const std::string ahead = "! log: programs that scripts started began before " +
                                  stalled_name + " had taken the game's earlier lines " +
                                  std::to_string(c.starts) + " times, ";
        ASSERT_THAT(trace, HasSubstr(ahead));
        const long long waits = number_after(trace, ahead);
        EXPECT_GE(waits, 1);
        EXPECT_LE(waits, c.waits);
        // The starts up to the one whose wait gave up on the reader (its words come before its
        // program): none after it waited.
        const std::size_t stalled_at = trace.find(stalled_words);
        if (stalled_at != std::string::npos) {
            EXPECT_LE(waits, lines_holding(trace.substr(0, stalled_at), "! game: start "));
        }
    }
}

// A reader that takes 1 KiB every 50 ms or every 200 ms is reading, not stopped: with lines
// queued, the title writes a line and starts a program that writes one, 20 times, then ends. The
// reader gets every line whole, the game's and the programs' each in order, none inside another,
// and no word says that a line was lost or missed, while the game plays or at its end.
TEST(ProgramStart, ASlowReaderGetsEveryLineWholeAndNoUntrueWord) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        int pause_ms;  // after each KiB read
        long queued;   // 100-byte lines queued before the programs
    } readers[] = {{50, 3000}, {200, 1000}};
    for (const auto& reader : readers) {
        SCOPED_TRACE("1 KiB every " + std::to_string(reader.pause_ms) + " ms");
        temp_folder dir;
        write_title_game(dir,
                         "    if update > 23 then return end\n"
                         "    if update == 2 then " +
                             queue_lines(reader.queued) +
                             " end\n"
                             "    if update >= 3 and update <= 22 then\n"
                             "        io.write('A', update - 2, '\\n')\n"
                             "        os.execute('echo B' .. (update - 2))\n"
                             "    end\n"
                             "    if update == 23 then exit() end");
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        game.start();
        std::string got;
        while (game.running()) got += game.read_slowly(reader.pause_ms);
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        got += game.read();
        const std::vector<std::string> lines = split_lines(got);
        EXPECT_TRUE(holds_in_order(lines, reader.queued, queued_line));
        EXPECT_TRUE(holds_in_order(lines, 20, [](long n) { return "A" + std::to_string(n); }));
        EXPECT_TRUE(holds_in_order(lines, 20, [](long n) { return "B" + std::to_string(n); }));
        const std::string trace = dir.read(trace_file);
        for (const char* untrue : {"lost", "took none", "took only part", "missing"}) {
            EXPECT_THAT(trace, Not(HasSubstr(untrue)));
            EXPECT_THAT(dir.read("err.txt"), Not(HasSubstr(untrue)));
        }
    }
}

// 4 MB of lines queued for a reader that takes 1 KiB every 5 ms (about 20 s of reading), then a
// program starts: it starts while most of those lines still wait, not once they are out, the game
// says once that it went ahead of them, and its line comes whole between two of the game's.
TEST(ProgramStart, HoldsTheFrameBrieflyForASlowReader) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    constexpr long queued = 40000;
    temp_folder dir;
    write_title_game(dir, "    if update == 2 then\n        " + queue_lines(queued) +
                              "\n"
                              "        os.execute('touch started; echo \"- program: P\"')\n"
                              "        io.write('- game: after\\n')\n"
                              "        exit()\n"
                              "    end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    std::size_t read_when_started = 0;
    while (game.running()) {
        got += game.read_slowly();
        if (read_when_started == 0 && std::filesystem::exists(dir.file("started")))
            read_when_started = got.size();
    }
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    // The reader had taken at most what 2 s of its reading and the pipe hold, far from 4 MB.
    EXPECT_GT(read_when_started, 0u);
    EXPECT_LT(read_when_started, 2u << 20);
    const std::vector<std::string> lines = split_lines(got);
    EXPECT_TRUE(holds_in_order(lines, queued, queued_line));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- program: P"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "- game: after"), 1);
    const std::string trace = dir.read(trace_file);
    EXPECT_EQ(lines_holding(trace, "programs that scripts start"), 1) << trace;
    EXPECT_THAT(trace, HasSubstr("! log: standard output is slow to take the game's lines: "
                                 "programs that scripts start wait for it 2 s at most, and their "
                                 "output may come before the game's earlier lines\n"));
}

}  // namespace
