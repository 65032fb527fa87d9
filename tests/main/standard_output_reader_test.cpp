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

#include <filesystem>
#include <cstdlib>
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

// The game ends with 2 MB of lines queued for a reader that reads 1 KiB every 5 ms, and the reader
// is killed during the end's wait: trace.txt says that standard output could take no more and
// counts the lines it never got, as for a reader that stops.
TEST(StandardOutputReader, KilledDuringTheEndsWaitHasWhatItNeverGotCounted) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game_ending_behind_2_mb(dir);
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    ASSERT_TRUE(game.wait_until([&] {
        game.read_slowly();
        return game.holds(trace_file, "- main: exiting\n");
    })) << dir.read(trace_file);
    game.close_reader();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    const std::string trace = dir.read(trace_file);
    EXPECT_THAT(trace, HasSubstr("! log: standard output could not take a line (Broken pipe)"));
    EXPECT_THAT(split_lines(trace).back(),
                testing::MatchesRegex("! log: standard output took (none of the last [1-9][0-9]* "
                                      "lines|only part of a line, and none of the [0-9]+ lines "
                                      "after it|only part of its last line)"));
}

// A print of two arguments, one of them 100 MB, and the same bytes through io.write: the queue
// refuses both, larger than its 64 MiB, and once the script has let the text go the game that
// printed holds no more than the one that wrote, give or take 32 MB, where a print buffer kept for
// the next print held 95 MB more for the rest of the run. The script reads its resident memory
// over 10 updates after the write and keeps the lowest.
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
    EXPECT_LT(printed, written + 32000000)
        << "the printing game held " << (printed - written) / 1000000 << " MB more";
}

}  // namespace
