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
// only the start of one before them; -1 lines when there is no count. A bound is the most lines
// the reader got none or only part of (said where a program wrote to the same pipe), or the least
// (where the file dropped what it held, or held more than the game kept of it): the least lines
// it got none of, or, when `cut`, none or only part of.
enum class said_as { exact, at_most, at_least };

struct count_said {
    long lines = -1;
    bool cut = false;
    said_as bound = said_as::exact;
};

// "its last line" or "the last N lines": the number of lines, or -1.
long last_lines_in(const std::string& words) {
    if (words == "its last line") return 1;
    const std::string head = "the last ";
    if (words.rfind(head, 0) != 0) return -1;
    return std::atol(words.c_str() + head.size());
}

count_said count_in(const std::string& trace) {
    const std::string head = "! log: standard output took ";
    const std::size_t at = trace.rfind(head);
    if (at == std::string::npos) return {};
    std::string words = trace.substr(at + head.size(), trace.find('\n', at) - at - head.size());
    if (words == "none of its last line") return {1, false};
    if (words == "only part of its last line") return {0, true};
    if (words == "only part of a line, and none of the line after it") return {1, true};
    const std::string at_most = "none or only part of at most ";
    if (words.rfind(at_most, 0) == 0 && words.size() > at_most.size()) {
        const std::size_t end = words.find(" (a program wrote to it too)");
        return {last_lines_in(words.substr(at_most.size(), end - at_most.size())), false,
                said_as::at_most};
    }
    for (const char* before :
         {", nor perhaps of lines before them", ", nor perhaps of lines before it"}) {
        const std::size_t end = words.find(before);
        if (end == std::string::npos || end + std::string(before).size() != words.size()) continue;
        words.resize(end);
        for (const std::string none : {"none of ", "none or only part of "})
            if (words.rfind(none, 0) == 0)
                return {last_lines_in(words.substr(none.size())), none != "none of ",
                        said_as::at_least};
        return {};
    }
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

// What the reader got of the game's bytes, a program's lines of '~' taken out with their line
// ends: the game writes whole lines at a time to a pipe, so no program's bytes land inside one.
std::string without_program_lines(const std::string& got) {
    std::string game;
    for (const char byte : got)
        if (byte != '~' && (byte != '\n' || (!game.empty() && game.back() != '\n'))) game += byte;
    return game;
}

// Whether the count holds for `truth`, what the reader never got: it is said as `expected`, or
// exactly where `or_exact`, and an exact count is the truth, the most at least every line the
// reader got none or only part of, the least at most the lines it got none of (or only part of,
// where it says so).
testing::AssertionResult count_holds(const count_said& said, const count_said& truth,
                                     said_as expected, bool or_exact = false) {
    const auto failure = [&] {
        const char* words[] = {"exactly ", "at most ", "at least "};
        return testing::AssertionFailure()
               << words[static_cast<int>(said.bound)] << said.lines << " lines"
               << (said.cut ? " after a cut one" : "") << " said, where the reader never got "
               << truth.lines << (truth.cut ? " after a cut one" : "") << ", and "
               << words[static_cast<int>(expected)] << "was due";
    };
    if (said.lines < 0 || (said.bound != expected && !(or_exact && said.bound == said_as::exact)))
        return failure();
    const long got_none_or_part = truth.lines + (truth.cut ? 1 : 0);
    if (said.bound == said_as::exact && (said.lines != truth.lines || said.cut != truth.cut))
        return failure();
    if (said.bound == said_as::at_most && said.lines < got_none_or_part) return failure();
    if (said.bound == said_as::at_least && said.lines > (said.cut ? got_none_or_part : truth.lines))
        return failure();
    return testing::AssertionSuccess();
}

// The game ends with 2 to 3 MB of lines queued for a reader that reads 1 KiB every 5 ms, and the
// reader is killed during the end's wait: trace.txt says that standard output could take no
// more, and counts exactly the lines the reader never got, the ones its pipe held unread included,
// however much the reader grew its pipe after the game started, up to the most the system lets a
// pipe be made to hold at the game's start. A pipe grown past that (the most raised after the
// start) holds more than the game keeps of its last bytes: the count is then the least, after a
// program that the script ran too, whose bytes may have been in the pipe.
TEST(StandardOutputReader, KilledDuringTheEndsWaitHasWhatItNeverGotCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    constexpr long pipe_held_at_start = 64 << 10;
    const long kept = static_cast<long>(pipe_bytes_kept());
    const struct {
        long lines;
        int bytes;  // each line's, with its line end: longer or far shorter than the pipe holds
        // The reader grows its pipe to this once the game wrote its first line; 0: it does not.
        long grown_to;
        // Past what the game keeps of it, the system's most raised for that moment.
        bool past_the_ring;
        // Lua statements the script runs before its lines.
        const char* first;
        said_as count;
    } cases[] = {
        {20, 100000, 0, false, "", said_as::exact},
        {30000, 100, 0, false, "", said_as::exact},
        // Killed with far more unread in its pipe than the pipe held when the game started.
        {30000, 100, 1 << 20, false, "", said_as::exact},
        // Grown to twice what the game keeps of it, and killed with more than that unread,
        // after a program that wrote nothing.
        {(2 * kept + (1 << 20)) / 100, 100, 2 * kept, true, "        os.execute('true')\n",
         said_as::at_least},
    };
    bool grown_past_the_ring = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lines) + " lines of " + std::to_string(c.bytes) +
                     ", the pipe grown to " + std::to_string(c.grown_to) +
                     (*c.first ? ", after a program" : ""));
        temp_folder dir;
        write_title_game_ending_behind(dir, c.lines, c.bytes, c.first);
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        game.start();
        // The reader has the start-up's lines, and the game's end waits for it; a grown pipe
        // holds more than it held at the start, or than the game keeps of it.
        std::string got;
        bool grown = false;
        bool tried = false;
        ASSERT_TRUE(game.wait_until([&] {
            got += game.read_slowly();
            if (c.grown_to > 0 && !tried && !got.empty()) {
                tried = true;
                grown = c.past_the_ring ? game.grow_pipe_raising_the_most(c.grown_to)
                                        : game.set_pipe_size(static_cast<int>(c.grown_to));
                // Skipped below where the system's most cannot be raised.
                if (!grown && c.past_the_ring) return true;
            }
            return got.find("! game: title open\n") != std::string::npos &&
                   game.holds(trace_file, "- main: exiting\n") &&
                   (c.grown_to == 0 ||
                    game.unread() > (c.past_the_ring ? kept + (64 << 10) : pipe_held_at_start));
        })) << dir.read(trace_file);
        if (c.past_the_ring && !grown) {
            grown_past_the_ring = false;
            game.close_reader();
            game.finish();
            continue;
        }
        EXPECT_EQ(grown, c.grown_to > 0);
        game.close_reader();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        const std::string trace = dir.read(trace_file);
        EXPECT_THAT(trace, HasSubstr("! log: standard output could not take a line (Broken pipe)"));
        const count_said said = count_in(trace);
        EXPECT_GT(said.lines, 0) << log_words(trace);
        EXPECT_TRUE(count_holds(said, never_got(got, trace, c.lines), c.count)) << log_words(trace);
    }
    if (!grown_past_the_ring)
        GTEST_SKIP() << "a pipe grown past what the game keeps needs /proc/sys/fs/pipe-max-size "
                        "raised for a moment, which only root can do";
}

// The reader goes away during play after the first 4 KiB, as `| head` does: the game plays on
// and ends with its status, and at the end trace.txt counts every line the reader never got,
// those a pipe held unread included; a socket or a terminal drops what it held with its reader,
// which the kernel counts no more, so their count says it is the least. Where a program that the
// script started writes to the same pipe, the count says it is at most so many, or is exact.
TEST(StandardOutputReader, GoneDuringPlayHasWhatItNeverGotCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* name;
        game_output reader;
        bool error_too;  // standard error is the same pipe
        const char* failure;
        // A program the script starts with io.popen(..., 'w') before its lines, which writes
        // lines of '~' into the same file; the reader goes once it got some of them.
        const char* program;
        said_as count;
        // What the failed write may say instead: a socket whose reader had read all it held
        // when it went (a game slowed down, by the sanitizers say) is a broken pipe.
        const char* or_failure = nullptr;
    } cases[] = {
        {"a pipe", game_output::pipe, false, "Broken pipe", nullptr, said_as::exact},
        // The script's lines to standard error are lines the reader never got too.
        {"a pipe that standard error shares", game_output::pipe, true, "Broken pipe", nullptr,
         said_as::exact},
        // What the kernel counts unread in the pipe is the program's bytes too: a count of the
        // game's lines alone is at most that, and says so (or is exact, where the pipe held
        // none of the game's bytes).
        {"a pipe that a program writes to", game_output::pipe, false, "Broken pipe",
         "yes '~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~' | head -c 1000000", said_as::at_most},
        // Its reader went with bytes unread in it, which the game cannot count.
        {"a socket", game_output::socket, false, "Connection reset by peer", nullptr,
         said_as::at_least, "Broken pipe"},
        {"a terminal", game_output::terminal, false, "Input/output error", nullptr,
         said_as::at_least},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        const std::string start_program =
            c.program ? "        program = io.popen([[" + std::string(c.program) + "]], 'w')\n"
                      : "";
        write_title_game(dir, "    if update == 2 then\n" + start_program +
                                  "        for n = 1, 2000 do io.write('- game: q ', n, ' ', "
                                  "string.rep('q', 80), '\\n') end\n"
                                  "    elseif update == 3 then\n"
                                  "        for n = 1, 10 do\n"
                                  "            io.write('- game: later ', n, '\\n')\n"
                                  "            io.stderr:write('- game: error ', n, '\\n')\n"
                                  "        end\n"
                                  "        WARN('game: later')\n"
                                  "    elseif update == 4 then\n"
                                  "        if program then program:close() end\n"
                                  "        exit()\n"
                                  "    end");
        game_on_fifo game(dir, c.reader);
        ASSERT_TRUE(game.opened());
        if (c.error_too) game.error_with_output();
        game.start();
        // The game's start-up lines, then 4 KiB of the script's, and on, 1 KiB at a time, until
        // the program's lines came too.
        std::string got;
        const std::string marker = "! game: title open\n";
        const auto enough = [&](std::size_t at) {
            return at != std::string::npos && got.size() >= at + marker.size() + 4096 &&
                   (!c.program || got.find('~', at) != std::string::npos);
        };
        ASSERT_TRUE(game.wait_until([&] {
            const std::size_t at = got.find(marker);
            if (enough(at)) return true;
            const std::size_t want = at == std::string::npos
                                         ? got.size() + 64
                                         : std::max(at + marker.size() + 4096, got.size() + 1024);
            got += game.read(want - got.size());
            return enough(got.find(marker));
        }));
        game.close_reader();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        const std::string trace = dir.read(trace_file);
        const std::string says = "! log: standard output could not take a line (";
        EXPECT_THAT(trace, testing::AnyOf(
                               HasSubstr(says + c.failure + ")"),
                               HasSubstr(says + (c.or_failure ? c.or_failure : c.failure) + ")")))
            << log_words(trace);
        const count_said said = count_in(trace);
        const count_said expected =
            never_got(without_program_lines(got), trace, c.error_too ? 2020 : 2010);
        EXPECT_GT(said.lines, 0) << log_words(trace);
        EXPECT_TRUE(count_holds(said, expected, c.count, c.program != nullptr)) << log_words(trace);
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
    EXPECT_GT(said.lines, 0) << log_words(trace);
    EXPECT_TRUE(count_holds(said, never_got(got, trace, lines), said_as::exact))
        << log_words(trace);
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
