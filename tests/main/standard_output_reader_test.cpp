// What the game says of its standard output's reader holds for what the reader did: a reader that
// pauses loses nothing and is told nothing was lost, one killed during the end's wait has what it
// never got counted, and a long print's buffer is not kept for the rest of the run. Each run waits
// for the game's own lines or files, never for a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string& trace_file = title_game_trace_file;

// trace.txt cannot be opened (a folder stands there, as a full or read-only per-user folder
// gives) and standard output's reader pauses while the game plays 3 s past 8,000 queued lines and
// a report line each update, then reads to the end: every line arrives, and standard error says
// nothing of lost lines, since the queue held them all.
TEST(StandardOutputReader, APauseLosesNothingAndNoWordSaysSo) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    std::filesystem::create_directories(dir.file(trace_file));
    write_title_game(dir,
                     "    if update == 2 then\n"
                     "        for n = 1, 8000 do io.write('- game: q ', n, '\\n') end\n"
                     "    end\n"
                     "    if update <= 2 then return end\n"
                     "    WARN('game: tick ' .. update)\n"
                     "    played = (played or 0) + dt\n"
                     "    if played > 3 and not told then\n"
                     "        told = true\n"
                     "        io.open('played', 'w'):close()\n"
                     "    end\n"
                     "    if exists('read') then exit() end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    ASSERT_TRUE(game.wait_until([&] { return std::filesystem::exists(dir.file("played")); }));
    std::string got;
    ASSERT_TRUE(game.wait_until([&] {
        got += game.read();
        return got.find("- game: q 8000\n") != std::string::npos;
    }));
    dir.write("read", "");
    while (game.running()) got += game.read();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    std::size_t at = 0;
    for (int n = 1; n <= 8000; ++n) {
        at = got.find("- game: q " + std::to_string(n) + "\n", at);
        ASSERT_NE(at, std::string::npos) << "line " << n << " is missing or out of order";
    }
    const std::string errors = dir.read("err.txt");
    EXPECT_THAT(errors, Not(HasSubstr("lost")));
    EXPECT_THAT(errors, Not(HasSubstr("neither")));
}

// What a count at the end says: the lines the reader never got the start of, and whether it got
// only the start of one before them; -1 lines when there is no count.
struct count_said {
    long lines = -1;
    bool cut = false;
};

count_said count_in(const std::string& trace) {
    const std::string head = "! log: standard output took ";
    const std::size_t at = trace.rfind(head);
    if (at == std::string::npos) return {};
    const std::string words =
        trace.substr(at + head.size(), trace.find('\n', at) - at - head.size());
    if (words == "none of its last line") return {1, false};
    if (words == "only part of its last line") return {0, true};
    if (words == "only part of a line, and none of the line after it") return {1, true};
    const std::size_t digits = words.find_first_of("0123456789");
    if (digits == std::string::npos) return {};
    return {std::atol(words.c_str() + digits), words.rfind("only part", 0) == 0};
}

// The log's own words in trace.txt, for a failure's message.
std::string log_words(const std::string& trace) {
    std::string words;
    for (const std::string& line : split_lines(trace))
        if (line.rfind("! log: ", 0) == 0) words += line + "\n";
    return words;
}

// What the reader who got `got` never got, counted as the game should: every line of the stream
// after the title's first line, which it got, is a line of the script's (`script_lines` in all) or
// of the log, as trace.txt has them up to the game's last, but for the notes trace.txt alone
// takes ("! log: ...").
count_said never_got(const std::string& got, const std::string& trace, long script_lines) {
    const std::string marker = "! game: title open\n";
    const std::size_t got_at = got.find(marker);
    const std::size_t trace_at = trace.find(marker);
    if (got_at == std::string::npos || trace_at == std::string::npos) return {};
    long stream = script_lines;
    for (const std::string& line : split_lines(trace.substr(trace_at + marker.size()))) {
        if (line.rfind("! log: ", 0) != 0) ++stream;
        if (line == "- main: exiting") break;
    }
    const std::string after = got.substr(got_at + marker.size());
    const long whole = static_cast<long>(std::count(after.begin(), after.end(), '\n'));
    const bool cut = !after.empty() && after.back() != '\n';
    return {stream - whole - (cut ? 1 : 0), cut};
}

// The game ends with 2 to 3 MB of lines queued for a reader that reads 1 KiB every 5 ms, and the
// reader is killed during the end's wait: trace.txt says that standard output could take no
// more, and counts the lines the reader never got, the ones its pipe held unread included.
TEST(StandardOutputReader, KilledDuringTheEndsWaitHasWhatItNeverGotCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        long lines;
        int bytes;  // each line's, with its line end: longer or far shorter than the pipe holds
    } cases[] = {{20, 100000}, {30000, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.bytes));
        temp_folder dir;
        write_title_game_ending_behind(dir, c.lines, c.bytes);
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        game.start();
        // The reader has the start-up's lines, and the game's end waits for it.
        std::string got;
        ASSERT_TRUE(game.wait_until([&] {
            got += game.read_slowly();
            return got.find("! game: title open\n") != std::string::npos &&
                   game.holds(trace_file, "- main: exiting\n");
        })) << dir.read(trace_file);
        game.close_reader();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        const std::string trace = dir.read(trace_file);
        EXPECT_THAT(trace, HasSubstr("! log: standard output could not take a line (Broken pipe)"));
        const count_said said = count_in(trace);
        const count_said expected = never_got(got, trace, c.lines);
        EXPECT_GT(said.lines, 0) << log_words(trace);
        EXPECT_EQ(said.lines, expected.lines) << log_words(trace);
        EXPECT_EQ(said.cut, expected.cut);
    }
}

// The reader goes away during play after the first 4 KiB, as `| head` does: the game plays on
// and ends with its status, and at the end trace.txt counts every line the reader never got,
// those a pipe held unread included; a socket or a terminal drops what it held with its reader,
// which the kernel counts no more, so their count is at most that.
TEST(StandardOutputReader, GoneDuringPlayHasWhatItNeverGotCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* name;
        game_output reader;
        bool error_too;  // standard error is the same pipe
        const char* failure;
    } cases[] = {
        {"a pipe", game_output::pipe, false, "Broken pipe"},
        // The script's lines to standard error are lines the reader never got too.
        {"a pipe that standard error shares", game_output::pipe, true, "Broken pipe"},
        // Its reader went with bytes unread in it.
        {"a socket", game_output::socket, false, "Connection reset by peer"},
        {"a terminal", game_output::terminal, false, "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        write_title_game(dir,
                         "    if update == 2 then\n"
                         "        for n = 1, 2000 do io.write('- game: q ', n, ' ', "
                         "string.rep('q', 80), '\\n') end\n"
                         "    elseif update == 3 then\n"
                         "        for n = 1, 10 do\n"
                         "            io.write('- game: later ', n, '\\n')\n"
                         "            io.stderr:write('- game: error ', n, '\\n')\n"
                         "        end\n"
                         "        WARN('game: later')\n"
                         "    elseif update == 4 then exit() end");
        game_on_fifo game(dir, c.reader);
        ASSERT_TRUE(game.opened());
        if (c.error_too) game.error_with_output();
        game.start();
        // The game's start-up lines, then 4 KiB of the script's.
        std::string got;
        const std::string marker = "! game: title open\n";
        ASSERT_TRUE(game.wait_until([&] {
            const std::size_t at = got.find(marker);
            const std::size_t want =
                at == std::string::npos ? got.size() + 64 : at + marker.size() + 4096;
            got += game.read(want - std::min(want, got.size()));
            return at != std::string::npos && got.size() >= want;
        }));
        game.close_reader();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        const std::string trace = dir.read(trace_file);
        EXPECT_THAT(trace, HasSubstr(std::string("! log: standard output could not take a line (") +
                                     c.failure + ")"))
            << log_words(trace);
        const count_said said = count_in(trace);
        const count_said expected = never_got(got, trace, c.error_too ? 2020 : 2010);
        if (c.reader == game_output::pipe) {
            EXPECT_EQ(said.lines, expected.lines) << log_words(trace);
            EXPECT_EQ(said.cut, expected.cut);
        } else {
            EXPECT_GT(said.lines, 0) << log_words(trace);
            EXPECT_LE(said.lines, expected.lines);
        }
    }
}

// A reader that reads 1 KiB every 10 ms, 1 MB behind when the game's window closes (10 s of its
// reading, and more on a busy machine): with no quit signal it gets every line; after one quit
// signal, or two, the end waits for it no longer than the shut-down's grace, and trace.txt counts
// what it never got.
struct quit_row {
    const char* name;
    game_output reader;
    int quits;
};

void PrintTo(const quit_row& row, std::ostream* out) {
    *out << row.name;
}

class StandardOutputEndWithQuits : public testing::TestWithParam<quit_row> {};

TEST_P(StandardOutputEndWithQuits, WaitsForAReadingReaderNoLongerThanTheGrace) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const quit_row& row = GetParam();
    temp_folder dir;
    constexpr long lines = 10000;
    write_title_game_ending_behind(dir, lines, 100);
    game_on_fifo game(dir, row.reader);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    bool signalled = row.quits == 0;
    while (game.running()) {
        got += game.read_slowly(10);
        if (signalled || !game.holds(trace_file, "- main: exiting\n")) continue;
        for (int quit = 0; quit < row.quits; ++quit) {
            // The next once the game took this one.
            game.signal(SIGTERM);
            ASSERT_TRUE(game.wait_until([&] { return !game.signal_pending(SIGTERM); }));
        }
        signalled = true;
    }
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    const std::string trace = dir.read(trace_file);
    const count_said said = count_in(trace);
    if (row.quits == 0) {
        EXPECT_EQ(said.lines, -1) << log_words(trace);
        EXPECT_THAT(got, HasSubstr("- game: " + std::to_string(lines) + " "));
        return;
    }
    const count_said expected = never_got(got, trace, lines);
    EXPECT_GT(said.lines, 0) << log_words(trace);
    EXPECT_EQ(said.lines, expected.lines) << log_words(trace);
    EXPECT_EQ(said.cut, expected.cut);
}

const quit_row quit_rows[] = {
    {"NoQuitOnAPipe", game_output::pipe, 0},          {"OneQuitOnAPipe", game_output::pipe, 1},
    {"TwoQuitsOnAPipe", game_output::pipe, 2},        {"OneQuitOnASocket", game_output::socket, 1},
    {"OneQuitOnATerminal", game_output::terminal, 1},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputEndWithQuits, StandardOutputEndWithQuits,
                         testing::ValuesIn(quit_rows),
                         [](const testing::TestParamInfo<quit_row>& info) {
                             return info.param.name;
                         });

// A print of two arguments, one of them 100 MB, and the same bytes through io.write: the queue
// refuses both, larger than its 64 MiB, and once the script has let the text go the game that
// printed holds no more than the one that wrote, give or take 48 MB, where a print buffer kept for
// the next print held 95 MB more for the rest of the run. The script reads its resident memory
// over 10 updates after the write and keeps the lowest. Either game, the printing one or the
// writing one alike, now and then keeps 35 MB more of its heap resident after its 100 MB string
// is gone (glibc's heap, in which the string was built, is left as the collector's timing leaves
// it): the bound is above that and below the buffer's 95 MB less that.
TEST(StandardOutputReader, ALargePrintLeavesNoLargeBufferBehind) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const auto resident_after = [](const std::string& write) -> long long {
        temp_folder dir;
        write_title_game(dir,
                         "    local function resident()\n"
                         "        local statm = io.open('/proc/self/statm')\n"
                         "        local pages = statm:read('*a'):match('^%d+ (%d+)')\n"
                         "        statm:close()\n"
                         "        return tonumber(pages) * 4096\n"
                         "    end\n"
                         "    if update == 2 then\n"
                         "        local text = string.rep('y', 100000000)\n"
                         "        " +
                             write +
                             "\n"
                             "    elseif update > 2 and update <= 12 then\n"
                             "        collectgarbage('collect')\n"
                             "        lowest = math.min(lowest or math.huge, resident())\n"
                             "        if update == 12 then\n"
                             "            local out = io.open('memory.txt', 'w')\n"
                             "            out:write(lowest) out:close()\n"
                             "            exit()\n"
                             "        end\n"
                             "    end");
        game_on_fifo game(dir);
        EXPECT_TRUE(game.opened());
        game.start();
        while (game.running()) game.read_as_it_comes();
        EXPECT_EQ(game.finish(), 0) << dir.read("script.txt");
        return std::atoll(dir.read("memory.txt").c_str());
    };
    const long long written = resident_after("io.write('x', '\\t', text, '\\n')");
    const long long printed = resident_after("print('x', text)");
    ASSERT_GT(written, 0);
    ASSERT_GT(printed, 0);
    EXPECT_LT(printed, written + 48000000)
        << "the printing game held " << (printed - written) / 1000000 << " MB more";
}

}  // namespace
