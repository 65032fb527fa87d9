// The game's standard output and error as their readers may hold them: two files, one read and
// the other not; a stalled reader while trace.txt takes no lines; a queue full to its bound when
// the game ends. A stalled file holds only itself, and every line that reaches no one is counted
// and named under its own file's name somewhere that takes lines. Each run waits for the game's
// own lines or files, never for a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "guide_text.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <vector>

using testing::HasSubstr;

namespace {

const std::string& trace_file = title_game_trace_file;

// Whether the README, its lines joined, says `words`; the test names them when it does not.
testing::AssertionResult readme_says(const std::string& words) {
    if (folded_readme().find(words) != std::string::npos) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the README does not say \"" << words << "\"";
}

// How many lines of `text` start with `head`.
long count_lines(const std::string& text, const std::string& head) {
    const std::vector<std::string> lines = split_lines(text);
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.rfind(head, 0) == 0; });
}

// Standard output and error are two pipes: the one is read at full speed, the other never (as a
// launcher that reads only one of them, or a terminal stopped with Ctrl-S). The game writes 200 KB
// to the stalled one once, or a library writes its lines there, then says a line to each every
// update: the read one gets all 300 of its lines, and trace.txt counts what the stalled one never
// got under that one's name.
TEST(StandardStreamsApart, AStalledOneHoldsOnlyItself) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* name;
        bool error_stalls;   // else standard output stalls
        bool library_lines;  // SDL's sound library says it finds no card, into a full pipe
    } cases[] = {
        {"standard error stalls after a script's 200 KB", true, false},
        {"standard error stalls, full of a library's lines", true, true},
        {"standard output stalls after a script's 200 KB", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        const std::string stalled_stream = c.error_stalls ? "io.stderr" : "io.stdout";
        const std::string read_stream = c.error_stalls ? "io.stdout" : "io.stderr";
        const std::string big_write =
            c.library_lines ? ""
                            : "    if update == 1 then " + stalled_stream +
                                  ":write(string.rep('z', 199999), '\\n') end\n";
        // The frame of exit() runs its remaining updates: those say nothing more.
        write_title_game(dir, "    if update > 300 then return end\n" + big_write + "    " +
                                  stalled_stream + ":write('- game: stalled ', update, '\\n')\n" +
                                  "    " + read_stream +
                                  ":write('- game: read ', update, '\\n')\n" +
                                  "    if update == 300 then exit() end");
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        ASSERT_TRUE(game.error_on_a_pipe());
        if (c.library_lines) game.fill_error();
        game.start("", c.library_lines ? "env SDL_AUDIODRIVER=alsa" : "");
        std::string got;
        while (game.running())
            got += c.error_stalls ? game.read_as_it_comes() : game.read_error_as_it_comes();
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        got += c.error_stalls ? game.read() : game.read_error();
        EXPECT_EQ(count_lines(got, "- game: read "), 300) << got.substr(0, 300);
        const std::string trace = dir.read(trace_file);
        const std::string stalled_name = c.error_stalls ? "standard error" : "standard output";
        const std::string read_name = c.error_stalls ? "standard output" : "standard error";
        EXPECT_THAT(trace, HasSubstr("! log: " + stalled_name + " took "));
        EXPECT_THAT(trace, testing::Not(HasSubstr("! log: " + read_name + " took ")));
    }
    EXPECT_TRUE(readme_says("When standard output and standard error are two files, each has a "
                            "queue and a writer of its own"));
}

// Standard error on a file of its own gets a script's unfinished line at the frame's end, as
// standard output does: a progress word written without a line end shows while the game plays on,
// not at its end. The game plays until the test, which saw the word, says stop.
TEST(StandardStreamsApart, StandardErrorsUnfinishedLineGoesOutAtTheFramesEnd) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game(dir,
                     "    if update == 2 then io.stderr:write('- game: loading... ') end\n"
                     "    if update > 2 and exists('seen.txt') then exit() end");
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    ASSERT_TRUE(game.error_on_a_pipe());
    game.start();
    std::string got;
    const bool shown = game.wait_until(
        [&] {
            got += game.read_error();
            return got.find("- game: loading... ") != std::string::npos;
        },
        30);
    EXPECT_TRUE(shown) << got;
    // Said all the same, so that a failing game ends.
    dir.write("seen.txt", "");
    while (game.running()) game.read_error_as_it_comes();
    EXPECT_EQ(game.finish(), 0) << dir.read("script.txt");
}

// trace.txt takes no lines (a folder in its place, or full at its bound) and standard output's
// reader stops reading, long before the queue is full: the queue holds every line, so standard
// error says nothing of lost lines while the game plays; at the end, which trace.txt cannot take
// either, it counts what standard output never got.
TEST(StandardStreamsApart, WhenNoSinkTakesLinesStandardErrorCountsThemAtTheEnd) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "trace.txt a folder" : "trace.txt at its bound");
        temp_folder dir;
        if (folder) std::filesystem::create_directories(dir.file(trace_file));
        // 9 MB of distinct lines, past trace.txt's 8 MiB and far short of the queue's 64 MiB;
        // then a line an update, until the test says stop.
        write_title_game(dir,
                         "    if update <= 20 then\n"
                         "        for line = 1, 225 do\n"
                         "            WARN('game: u ' .. update .. ' l ' .. line .. ' ' .. "
                         "string.rep('y', 2000))\n"
                         "        end\n"
                         "        return\n"
                         "    end\n"
                         "    if update == 21 then io.open('written', 'w'):close() end\n"
                         "    WARN('game: light ' .. update)\n"
                         "    if exists('stop') then exit() end");
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        game.start();
        ASSERT_TRUE(game.wait_until([&] { return std::filesystem::exists(dir.file("written")); }));
        dir.write("stop", "");
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        const std::string errors = dir.read("err.txt");
        EXPECT_EQ(count_lines(errors, "! log: neither"), 0) << errors;
        EXPECT_EQ(count_lines(errors, "! log: standard output took "), 1) << errors;
    }
    EXPECT_TRUE(readme_says("A line the queue holds is not lost, however long its reader takes"));
}

// Peak memory, in KiB, that the game wrote into the file.
long peak_kib(const temp_folder& dir) {
    return std::atol(dir.read("peak.txt").c_str());
}

// The title writes 1 MB lines to a standard output nobody reads until the queue refuses one, then
// ends by SIGTERM or by its own exit(): it ends with its status, trace.txt counts every line the
// reader never got, and the game holds no more memory than the queue's bound beyond what the same
// game holds without those lines.
TEST(StandardOutputFullQueue, TheEndCountsWhatIsLeftWithoutASecondCopy) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    // `lines` 1 MB lines at most, each held by the script while it writes.
    const auto game_lines = [](int lines) {
        return "    local line = string.rep('x', 999999) .. '\\n'\n"
               "    if update == 2 then\n"
               "        for n = 1, " +
               std::to_string(lines) +
               " do\n"
               "            if not io.write(line) then WARN('game: refused at ' .. n) break end\n"
               "        end\n"
               "        io.open('filled', 'w'):close()\n"
               "    end\n"
               "    if update > 2 and exists('stop') then exit() end";
    };
    const struct {
        const char* name;
        int lines;
        bool signalled;  // ended by SIGTERM, else by its own exit()
    } runs[] = {
        // First: what the game holds that writes no such lines.
        {"without the lines", 0, false},
        {"SIGTERM", 100, true},
        {"exit()", 100, false},
    };
    long held_peak = 0;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        temp_folder dir;
        write_title_game(dir, game_lines(run.lines));
        game_on_fifo game(dir);
        ASSERT_TRUE(game.opened());
        game.start("", "'" OSSAWAY_PEAK_MEMORY "' peak.txt");
        ASSERT_TRUE(game.wait_until([&] { return std::filesystem::exists(dir.file("filled")); }));
        if (run.signalled)
            ::kill(std::atoi(dir.read("game.pid").c_str()), SIGTERM);
        else
            dir.write("stop", "");
        ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
        if (run.lines == 0) {
            held_peak = peak_kib(dir);
            ASSERT_GT(held_peak, 0);
            continue;
        }
        const std::string trace = dir.read(trace_file);
        EXPECT_THAT(trace, HasSubstr("! game: refused at "));
        EXPECT_THAT(split_lines(trace).back(),
                    testing::MatchesRegex("! log: standard output took only part of a line, and "
                                          "none of the [0-9]+ lines after it"));
        // The queue's 64 MiB, and room for the script's own lines.
        EXPECT_LT(peak_kib(dir), held_peak + (64 << 10) + (16 << 10))
            << "held " << peak_kib(dir) << " KiB, against " << held_peak
            << " KiB without the lines";
    }
}

// Runs the game of `dir`, whose script fills the queue and then makes the file "filled", with a
// reader that reads nothing until then; then reads everything queued and a little more, so that
// the game takes lines again, tells the script so with the file "read", and reads to the game's
// end, which must be status 0.
void read_past_a_full_queue(const temp_folder& dir, std::string& got) {
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    ASSERT_TRUE(game.wait_until([&] { return std::filesystem::exists(dir.file("filled")); }));
    while (got.size() < 60u << 20 && game.running()) got += game.read_as_it_comes();
    dir.write("read", "");
    while (game.running()) got += game.read_as_it_comes();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
}

// A print that a full queue refuses is one line missed, its text and its line end together: the
// reader that reads again is told the count of what it missed, the refused 1 MB write and each
// of 100 prints.
TEST(StandardOutputFullQueue, ARefusedPrintIsOneLineMissed) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game(dir,
                     "    if update == 2 then\n"
                     "        local line = string.rep('x', 999999) .. '\\n'\n"
                     "        while io.write(line) do end\n"
                     "        for n = 1, 100 do print('- game: refused ' .. n) end\n"
                     "        io.open('filled', 'w'):close()\n"
                     "    end\n"
                     "    if update > 2 and exists('read') then print('- game: after') exit() end");
    std::string got;
    ASSERT_NO_FATAL_FAILURE(read_past_a_full_queue(dir, got));
    EXPECT_EQ(count_lines(got, "- game: refused "), 0);
    EXPECT_THAT(got, HasSubstr("! log: standard output takes lines again after missing 101\n"
                               "- game: after\n"));
}

// Whether `line` is one of the lines the script below writes whole: "L <update> <n> " and `text`.
bool script_line_whole(const std::string& line, const std::string& text) {
    const auto digits = [&](std::size_t from, std::size_t to) {
        return to != std::string::npos && to > from &&
               std::all_of(line.begin() + static_cast<long>(from),
                           line.begin() + static_cast<long>(to),
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!line.starts_with("L ")) return false;
    const std::size_t update_end = line.find(' ', 2);
    if (!digits(2, update_end)) return false;
    const std::size_t n_end = line.find(' ', update_end + 1);
    return digits(update_end + 1, n_end) && line.compare(n_end + 1, std::string::npos, text) == 0;
}

// The script writes its lines in pieces, as io.write('L ', update, ' ', n, ' ', text, '\n') does
// (one addition a piece, the rest of the call's pieces skipped after one is refused), to a pipe
// whose reader stops until the queue is full, then a line an update; the reader then reads at
// full speed. Every line it gets is whole, the script's or the log's, and the lines it is told it
// missed are the script's lines it did not get.
TEST(StandardOutputFullQueue, ALineWrittenInPiecesThatTheBoundCutsHoldsNoOtherLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    const std::string text(1000, 'b');
    // The frame of exit() runs its remaining updates: those write nothing more.
    write_title_game(dir,
                     "    if done then return end\n"
                     "    text = text or string.rep('b', " +
                         std::to_string(text.size()) +
                         ")\n"
                         "    lines = lines or 0\n"
                         "    local function line(n)\n"
                         "        lines = lines + 1\n"
                         "        return io.write('L ', update, ' ', n, ' ', text, '\\n')\n"
                         "    end\n"
                         "    if update == 2 then\n"
                         "        local n = 1\n"
                         "        while line(n) do n = n + 1 end\n"
                         "        io.open('filled', 'w'):close()\n"
                         "    elseif update > 2 then\n"
                         "        line(0)\n"
                         "        if exists('read') then\n"
                         "            local count = io.open('lines', 'w')\n"
                         "            count:write(lines)\n"
                         "            count:close()\n"
                         "            done = true\n"
                         "            exit()\n"
                         "        end\n"
                         "    end");
    std::string got;
    ASSERT_NO_FATAL_FAILURE(read_past_a_full_queue(dir, got));
    long whole = 0;
    long missed = 0;
    long wrong = 0;
    std::string first_wrong;
    const std::string resumed = "! log: standard output takes lines again after missing ";
    for (const std::string& line : split_lines(got)) {
        if (script_line_whole(line, text)) {
            ++whole;
        } else if (line.starts_with(resumed)) {
            missed += number_after(line, resumed);
        } else if (line.size() < 2 || line[1] != ' ' || !std::strchr("-!*", line[0]) ||
                   line.starts_with("L ")) {
            if (wrong++ == 0) first_wrong = line.substr(0, 60);
        }
    }
    EXPECT_EQ(wrong, 0) << first_wrong;
    EXPECT_GT(missed, 0);
    EXPECT_EQ(whole + missed, std::atol(dir.read("lines").c_str()));
    EXPECT_TRUE(readme_says("A script's line that the queue refuses in the middle is cut there"));
}

// The game ends (its window closed) with 2 MB of lines still queued for a reader that reads 1 KiB
// every 5 ms: it lives on for as long as the reader takes its output, which arrives whole, and a
// second copy started meanwhile is refused, as while the game plays.
TEST(StandardOutputFullQueue, TheGameLivesOnForItsReaderAndASecondCopyIsRefusedMeanwhile) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_title_game_ending_behind(dir, 20, 100000);
    game_on_fifo game(dir);
    ASSERT_TRUE(game.opened());
    game.start();
    std::string got;
    ASSERT_TRUE(game.wait_until([&] {
        got += game.read_slowly();
        return game.holds(trace_file, "- main: exiting\n");
    })) << dir.read(trace_file);
    EXPECT_THAT(dir.read(trace_file), HasSubstr("- main: quitting SDL\n"));
    EXPECT_TRUE(game.running()) << "the game ended before its reader took its output";
    // The reader goes on reading while the second copy starts, which on a busy machine takes
    // seconds: a reader that paused meanwhile would be one that stopped.
    std::future<run_result> second_copy =
        std::async(std::launch::async, [&] { return run_ossaway(dir, "-help"); });
    while (second_copy.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        got += game.read_slowly();
    const run_result second = second_copy.get();
    EXPECT_EQ(second.exit_code, 255) << second.output;
    EXPECT_THAT(second.output, HasSubstr("* main fatal: another copy of the game is running"));
    while (game.running()) got += game.read_slowly();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    EXPECT_EQ(count_lines(got, "- game: "), 20);
    EXPECT_THAT(split_lines(dir.read(trace_file)).back(), "- main: exiting");
    EXPECT_TRUE(readme_says("Until then the game lives on after its window closes, for as long as "
                            "its reader takes its output, and a second copy is refused "
                            "meanwhile"));
}

// Standard output and error are one regular file, and the script writes lines of 100 bytes to
// each in turn, 10,000 to each an update (the same ones each update) for 60 updates: the file gets
// every line, in the order written, as two files would, and no word says that one was refused or
// missed. Both streams' bytes go out in writes as large as one stream's would, however the shell
// opened the file, as long as a write through either lands where it would through the other.
TEST(StandardStreamsOneFile, AFloodToBothStreamsReachesARegularFileWhole) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* name;
        const char* streams;   // the shell's redirections
        const char* launcher;  // what the game runs under
    } cases[] = {
        {"one open file", "> log 2>&1", ""},
        // As a player appends both streams to one log by name: two opens, each write at the end.
        {"two opens that append", ">> log 2>> log", ""},
        // As in a container whose seccomp profile refuses kcmp: the game tells one open file
        // from two by what else the kernel says.
        {"one open file, kcmp refused", "> log 2>&1", "'" OSSAWAY_KCMP_REFUSED "' "},
    };
    const int updates = 60;
    const int lines = 10000;
    const std::string pad(70, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        temp_folder dir;
        // The lines are made once, so that the script writes them as fast as it can. The frame
        // of exit() runs its remaining updates: those say nothing more.
        write_title_game(dir, "    if update > " + std::to_string(updates) +
                                  " then return end\n"
                                  "    if update == 1 then\n"
                                  "        outs, errs = {}, {}\n"
                                  "        for n = 1, " +
                                  std::to_string(lines) +
                                  " do\n"
                                  "            outs[n] = '- game: out ' .. n .. ' ' .. '" +
                                  pad +
                                  "' .. '\\n'\n"
                                  "            errs[n] = '- game: err ' .. n .. ' ' .. '" +
                                  pad +
                                  "' .. '\\n'\n"
                                  "        end\n"
                                  "    end\n"
                                  "    local out, err = io.stdout, io.stderr\n"
                                  "    for n = 1, " +
                                  std::to_string(lines) +
                                  " do\n"
                                  "        out:write(outs[n])\n"
                                  "        err:write(errs[n])\n"
                                  "    end\n"
                                  "    if update == " +
                                  std::to_string(updates) + " then exit() end");
        const int status = std::system(
            under_display(dir, std::string(c.launcher) +
                                   "'" OSSAWAY_EXECUTABLE
                                   "' -skip-starter -windowed -transparent < /dev/null " +
                                   c.streams)
                .c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << dir.read("log").substr(0, 2000);
        const std::string log = dir.read("log");
        // The game's lines, each compared with the one due there.
        long got = 0;
        long wrong = 0;
        std::string first_wrong;
        for (std::size_t at = 0; at < log.size();) {
            std::size_t end = log.find('\n', at);
            if (end == std::string::npos) end = log.size();
            const std::string_view line(log.data() + at, end - at);
            at = end + 1;
            if (!line.starts_with("- game: ")) continue;
            const std::string due = std::string("- game: ") + (got % 2 == 0 ? "out " : "err ") +
                                    std::to_string(got / 2 % lines + 1) + " " + pad;
            if (line != due && wrong++ == 0)
                first_wrong =
                    "line " + std::to_string(got + 1) + ": " + std::string(line.substr(0, 40));
            ++got;
        }
        EXPECT_EQ(got, 2L * updates * lines);
        EXPECT_EQ(wrong, 0) << first_wrong;
        const std::string trace = dir.read(trace_file);
        // Searched, not shown: the file holds 120 MB.
        for (const char* words : {"could not take", "missing", "missed", "took none", "lost"}) {
            EXPECT_EQ(log.find(words), std::string::npos) << "the file says " << words;
            EXPECT_EQ(trace.find(words), std::string::npos) << "trace.txt says " << words;
        }
    }
    EXPECT_TRUE(readme_says("two opens of one file that both append, as `>> log 2>> log` gives"));
}

}  // namespace
