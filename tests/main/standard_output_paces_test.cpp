// The game's lines and the lines of the programs its script starts, read from a pipe, a socket or
// a terminal at the paces readers have: every line arrives whole and in order, a program's
// output between the game's lines, and no word says that the reader took nothing or that a line
// was lost, missed or left unread, while the game plays or at its end. Each row is a game of
// its own; it is steered by the game's own lines, never by a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string& trace_file = title_game_trace_file;

enum class pace {
    full_speed,
    kib_every_50_ms,
    kib_every_200_ms,
    bytes_100_every_60_ms,
    // Reads nothing until the game says that its reader is slow or took nothing, then reads at
    // full speed.
    stalled_then_resumed,
};

enum class programs {
    os_execute,  // "echo B<n>" after each of 20 of the game's lines
    io_popen,    // the same through io.popen(..., 'w')
    beside,      // a program left running in the background writes 3,000 lines meanwhile
    // 3 programs, one an update, each of which writes the row's flood_lines lines of about 100
    // bytes (more than a pipe holds, one line a write) while the game's lines still wait, and 3
    // of the game's lines after each; the game ends the next update. Each program runs for as
    // long as the slow reader takes to read its output: a run of the reader's, not a stall.
    os_execute_flood,
    io_popen_flood,  // the same through io.popen(..., 'w'):close()
};

// A pipe as the reader left it: shrunk to 4 KiB, as a reader may shrink it, or full of another
// writer's bytes (a command before the game in the same pipeline) when the game starts.
enum class pipe_setup { as_given, shrunk, filled_first };

struct row {
    const char* name;
    int line_bytes;  // each of the game's lines with its line end; 0: 80 to 900, mixed
    game_output reader;
    pace reading;
    pipe_setup pipe;
    programs started;
    int queued;  // lines the game writes before the programs, that a slow reader keeps waiting
    long flood_lines = 0;  // the lines each flooding program writes
};

void PrintTo(const row& r, std::ostream* out) {
    *out << r.name;
}

// The Lua that makes the game's line `n` of tag `tag`: "<tag><n> " and fill to `bytes`.
const char* line_maker =
    "local function line(tag, n, bytes)\n"
    "    if bytes == 0 then bytes = 80 + (n * 397) % 821 end\n"
    "    local head = tag .. n .. ' '\n"
    "    return head .. string.rep(string.lower(tag), bytes - 1 - #head) .. '\\n'\n"
    "end\n";

// The line of tag `tag` and number `n` that line_maker makes, without its line end.
std::string game_line(char tag, long n, int bytes) {
    if (bytes == 0) bytes = 80 + static_cast<int>((n * 397) % 821);
    const std::string head = tag + std::to_string(n) + " ";
    return head + std::string(bytes - 1 - head.size(), static_cast<char>(tag - 'A' + 'a'));
}

bool floods(programs started) {
    return started == programs::os_execute_flood || started == programs::io_popen_flood;
}

// The line `n` of all that the flooding programs of `r` write, in order: the program's number,
// the line's number in it, and 90 b's.
std::string flood_line(const row& r, long n) {
    return "B" + std::to_string((n - 1) / r.flood_lines + 1) + "." +
           std::to_string((n - 1) % r.flood_lines + 1) + " " + std::string(90, 'b');
}

// The title for the flooding programs: the queued lines, then the programs, each followed by 3
// of the game's lines; the shell's echo writes each of its lines in one write, which a pipe
// takes whole, so that the game's lines land between whole lines of the program's.
std::string flood_script(const row& r) {
    const std::string bytes = std::to_string(r.line_bytes);
    const std::string command = "'i=0; while [ $i -lt " + std::to_string(r.flood_lines) +
                                " ]; do i=$((i+1)); echo B' .. (update - 2) .. '.$i " +
                                std::string(90, 'b') + "; done'";
    const std::string program = r.started == programs::os_execute_flood
                                    ? "os.execute(" + command + ")"
                                    : "io.popen(" + command + ", 'w'):close()";
    return std::string("    ") + line_maker +
           "    if update == 2 then\n"
           "        for n = 1, " +
           std::to_string(r.queued) + " do io.write(line('Q', n, " + bytes +
           ")) end\n"
           "    elseif update >= 3 and update <= 5 then\n"
           "        " +
           program +
           "\n"
           "        for k = 1, 3 do\n"
           "            local later = line('A', (update - 3) * 3 + k, " +
           bytes +
           ")\n"
           "            io.write(later:sub(1, 5)) io.write(later:sub(6))\n"
           "        end\n"
           "    elseif update == 6 then exit() end";
}

std::string title_script(const row& r) {
    if (floods(r.started)) return flood_script(r);
    const std::string bytes = std::to_string(r.line_bytes);
    std::string program;
    if (r.started == programs::os_execute) program = "os.execute('echo B' .. n)";
    if (r.started == programs::io_popen) program = "io.popen('echo B' .. n, 'w'):close()";
    const std::string beside =
        r.started != programs::beside
            ? ""
            : "os.execute('(i=1; while [ $i -le 3000 ]; do echo P$i; i=$((i+1)); done; "
              "echo P-end) &')\n";
    // Beside a program, the game writes 10 lines an update; between programs, one before each.
    const std::string lines_an_update = r.started == programs::beside ? "10" : "1";
    return std::string("    ") + line_maker +
           "    if update == 2 then\n"
           "        for n = 1, " +
           std::to_string(r.queued) + " do io.write(line('Q', n, " + bytes +
           ")) end\n"
           "        " +
           beside +
           "    elseif update >= 3 and update <= 22 then\n"
           "        for k = 1, " +
           lines_an_update + " do\n" + "            local n = (update - 3) * " + lines_an_update +
           " + k\n"
           "            local later = line('A', n, " +
           bytes +
           ")\n"
           // In two writes, as a script may write a line: its start waits for its end.
           "            io.write(later:sub(1, 5)) io.write(later:sub(6))\n            " +
           program +
           "\n        end\n"
           "    elseif update == 23 then exit() end";
}

// `text` without the lines of the programs, wherever in it they are.
std::string without_programs_lines(std::string text, char tag, long count) {
    for (long n = 1; n <= count; ++n) {
        const std::string line = tag + std::to_string(n) + "\n";
        const std::size_t at = text.find(line);
        if (at != std::string::npos) text.erase(at, line.size());
    }
    return text;
}

class StandardOutputPaces : public testing::TestWithParam<row> {};

TEST_P(StandardOutputPaces, EveryLineArrivesWholeAndNoWordSaysOtherwise) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const row& r = GetParam();
    temp_folder dir;
    write_title_game(dir, title_script(r));
    game_on_fifo game(dir, r.reader);
    ASSERT_TRUE(game.opened());
    if (r.pipe == pipe_setup::shrunk) {
        ASSERT_TRUE(game.set_pipe_size(4096));
    }
    if (r.pipe == pipe_setup::filled_first) game.fill();
    game.start();
    std::string got;
    bool resumed = false;
    const auto read_step = [&] {
        switch (r.reading) {
            case pace::full_speed:
                return game.read_as_it_comes();
            case pace::kib_every_50_ms:
                return game.read_slowly(50);
            case pace::kib_every_200_ms:
                return game.read_slowly(200);
            case pace::bytes_100_every_60_ms:
                return game.read_slowly(60, 100);
            case pace::stalled_then_resumed:
                resumed = resumed || game.holds(trace_file, "! log: standard output ");
                return resumed ? game.read_as_it_comes() : game.read_slowly(20, 0);
        }
        return std::string();
    };
    while (game.running()) got += read_step();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    // A program left running writes on after the game's end.
    const bool beside = r.started == programs::beside;
    for (int empty_steps = 0;
         beside && got.find("P-end\n") == std::string::npos && empty_steps < 1000;) {
        const std::string more = game.read_as_it_comes();
        empty_steps = more.empty() ? empty_steps + 1 : 0;
        got += more;
    }
    got += game.read();

    const bool flood = floods(r.started);
    const long game_lines = beside ? 200 : flood ? 9 : 20;
    const char program_tag = beside ? 'P' : 'B';
    const long program_lines = beside ? 3000 : flood ? 3 * r.flood_lines : 20;
    const auto program_line = [&](long n) {
        return flood ? flood_line(r, n) : program_tag + std::to_string(n);
    };
    const auto queued_line = [&](long n) { return game_line('Q', n, r.line_bytes); };
    const auto later_line = [&](long n) { return game_line('A', n, r.line_bytes); };
    const std::vector<std::string> lines = split_lines(got);
    EXPECT_TRUE(holds_in_order(lines, program_lines, program_line));
    // A line longer than a write that a pipe takes whole may have a program's bytes inside it;
    // without them it is whole.
    const std::vector<std::string> game_text =
        r.line_bytes > 4096 ? split_lines(without_programs_lines(got, program_tag, program_lines))
                            : lines;
    EXPECT_TRUE(holds_in_order(game_text, r.queued, queued_line));
    EXPECT_TRUE(holds_in_order(game_text, game_lines, later_line));
    const std::string trace = dir.read(trace_file);
    std::vector<const char*> untrue = {"lost", "took none", "took only part", "missing"};
    // A reader that stalls for a while took nothing then.
    if (r.reading != pace::stalled_then_resumed) untrue.push_back("took nothing");
    for (const char* words : untrue) {
        EXPECT_THAT(trace, Not(HasSubstr(words)));
        EXPECT_THAT(dir.read("err.txt"), Not(HasSubstr(words)));
    }
}

// Each line length, reader, pace and kind of program in some row, the slow paces with more
// lines queued than the reader's file holds, so that the game's lines wait for it.
const row rows[] = {
    {"LinesOf100OnAPipeAtFullSpeed", 100, game_output::pipe, pace::full_speed, pipe_setup::as_given,
     programs::os_execute, 2000},
    {"LinesOf700OnAPipeAKiBEvery200ms", 700, game_output::pipe, pace::kib_every_200_ms,
     pipe_setup::as_given, programs::os_execute, 100},
    {"LinesOf1500OnASocketAKiBEvery50ms", 1500, game_output::socket, pace::kib_every_50_ms,
     pipe_setup::as_given, programs::io_popen, 60},
    {"LinesOf2100OnAPipeAKiBEvery200ms", 2100, game_output::pipe, pace::kib_every_200_ms,
     pipe_setup::as_given, programs::os_execute, 40},
    {"LinesOf2100OnAPipeShrunkAKiBEvery200ms", 2100, game_output::pipe, pace::kib_every_200_ms,
     pipe_setup::shrunk, programs::io_popen, 5},
    {"LinesOf5000OnAPipeAKiBEvery50ms", 5000, game_output::pipe, pace::kib_every_50_ms,
     pipe_setup::as_given, programs::os_execute, 20},
    {"MixedLinesOnATerminalAKiBEvery200ms", 0, game_output::terminal, pace::kib_every_200_ms,
     pipe_setup::as_given, programs::os_execute, 40},
    {"LinesOf100OnAPipeAtFullSpeedBesideAProgram", 100, game_output::pipe, pace::full_speed,
     pipe_setup::as_given, programs::beside, 2000},
    {"LinesOf1500OnAPipeAKiBEvery50msBesideAProgram", 1500, game_output::pipe,
     pace::kib_every_50_ms, pipe_setup::as_given, programs::beside, 100},
    {"LinesOf100OnASocketAKiBEvery200ms", 100, game_output::socket, pace::kib_every_200_ms,
     pipe_setup::as_given, programs::os_execute, 300},
    {"LinesOf700OnATerminalAtFullSpeedBesideAProgram", 700, game_output::terminal, pace::full_speed,
     pipe_setup::as_given, programs::beside, 100},
    {"LinesOf100OnAPipeShrunk100BytesEvery60ms", 100, game_output::pipe,
     pace::bytes_100_every_60_ms, pipe_setup::shrunk, programs::io_popen, 40},
    {"MixedLinesOnAPipeStalledThenResumed", 0, game_output::pipe, pace::stalled_then_resumed,
     pipe_setup::as_given, programs::os_execute, 400},
    {"LinesOf2100OnASocketStalledThenResumed", 2100, game_output::socket,
     pace::stalled_then_resumed, pipe_setup::as_given, programs::io_popen, 40},
    {"MixedLinesOnAPipeFilledFirstAKiBEvery50ms", 0, game_output::pipe, pace::kib_every_50_ms,
     pipe_setup::filled_first, programs::os_execute, 200},
    // A program's run beside a slow reader is not the reader's stall: 100 KB a program at 1 KiB
    // every 50 ms, 69 KB at every 200 ms (on a socket too), more than its file holds.
    {"LinesOf2100OnAPipeAKiBEvery50msBetweenFloodingOsExecutes", 2100, game_output::pipe,
     pace::kib_every_50_ms, pipe_setup::as_given, programs::os_execute_flood, 85, 1000},
    {"LinesOf2100OnAPipeAKiBEvery50msBetweenFloodingIoPopens", 2100, game_output::pipe,
     pace::kib_every_50_ms, pipe_setup::as_given, programs::io_popen_flood, 85, 1000},
    {"LinesOf2100OnAPipeAKiBEvery200msBetweenFloodingOsExecutes", 2100, game_output::pipe,
     pace::kib_every_200_ms, pipe_setup::as_given, programs::os_execute_flood, 40, 700},
    {"LinesOf2100OnASocketAKiBEvery200msBetweenFloodingOsExecutes", 2100, game_output::socket,
     pace::kib_every_200_ms, pipe_setup::as_given, programs::os_execute_flood, 30, 700},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputPaces, StandardOutputPaces, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<row>& info) { return info.param.name; });

// A program that floods the game's file beside it (`yes` through `head -c 2000000`, 2 MB), while
// the game writes 60 KB of lines an update for 40 updates, each line in three writes as a script
// may write it (io.write(head, body, '\n')), and the reader takes 4 KiB every 5 ms: every line of
// the game's, of up to 4 KiB, reaches the reader whole, with no byte of the program's inside it,
// however the program's own lines are cut.
struct flood_row {
    const char* name;
    int line_bytes;  // each of the game's lines with its line end
    game_output reader;
    bool popen;  // the program started by io.popen(..., 'w'), else by os.execute('... &')
};

void PrintTo(const flood_row& r, std::ostream* out) {
    *out << r.name;
}

constexpr int flood_updates = 40;

int flood_lines_an_update(const flood_row& r) {
    return 60000 / r.line_bytes;
}

std::string flood_script(const flood_row& r) {
    const std::string program = "(yes " + std::string(99, 'P') + " | head -c 2000000; echo P-end)";
    const std::string start =
        r.popen ? "flood = io.popen('" + program + "', 'w')" : "os.execute('" + program + " &')";
    const std::string lines = std::to_string(flood_lines_an_update(r));
    return "    if update == 2 then\n"
           "        " +
           start +
           "\n"
           "    elseif update >= 3 and update < " +
           std::to_string(3 + flood_updates) +
           " then\n"
           "        for k = 1, " +
           lines +
           " do\n"
           "            local n = (update - 3) * " +
           lines +
           " + k\n"
           "            local head = 'A' .. n .. ' '\n"
           "            io.write(head, string.rep('a', " +
           std::to_string(r.line_bytes) +
           " - 1 - #head), '\\n')\n"
           "        end\n"
           "    elseif update == " +
           std::to_string(3 + flood_updates) + " then exit() end";
}

class ProgramBesideTheGame : public testing::TestWithParam<flood_row> {};

TEST_P(ProgramBesideTheGame, WritesNothingInsideTheGamesLines) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const flood_row& r = GetParam();
    temp_folder dir;
    write_title_game(dir, flood_script(r));
    game_on_fifo game(dir, r.reader);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    while (game.running()) got += game.read_slowly(5, 4096);
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    // The program may write on after the game's end.
    for (int empty_steps = 0; got.find("P-end\n") == std::string::npos && empty_steps < 1000;) {
        const std::string more = game.read_as_it_comes();
        empty_steps = more.empty() ? empty_steps + 1 : 0;
        got += more;
    }
    got += game.read();
    EXPECT_THAT(got, HasSubstr("P-end\n"));

    // Each of the game's lines, in order, whole: its line end right after its last byte.
    const long count = static_cast<long>(flood_lines_an_update(r)) * flood_updates;
    long cut = 0;
    long first_cut = 0;
    std::size_t from = 0;
    for (long n = 1; n <= count; ++n) {
        const std::string line = game_line('A', n, r.line_bytes) + "\n";
        const std::size_t at = got.find(line, from);
        if (at == std::string::npos) {
            if (cut++ == 0) first_cut = n;
            continue;
        }
        from = at + line.size();
    }
    EXPECT_EQ(cut, 0) << "of " << count << " lines, the first line A" << first_cut;
    const std::string trace = dir.read(trace_file);
    for (const char* words : {"lost", "took none", "took only part", "missing"})
        EXPECT_THAT(trace, Not(HasSubstr(words)));
}

const flood_row flood_rows[] = {
    {"LinesOf1500OnAPipeBesideAnIoPopen", 1500, game_output::pipe, true},
    {"LinesOf2100OnAPipeBesideABackgroundProgram", 2100, game_output::pipe, false},
    {"LinesOf1500OnASocketBesideAnIoPopen", 1500, game_output::socket, true},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputPaces, ProgramBesideTheGame, testing::ValuesIn(flood_rows),
                         [](const testing::TestParamInfo<flood_row>& info) {
                             return info.param.name;
                         });

}  // namespace
