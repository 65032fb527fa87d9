// The game's standard streams as a player's shell may leave them: closed, held by a reader
// that stops reading, or with nowhere at all for the log to go. The game runs its frames and
// ends with its closing save whatever they are, no file of its own takes a stream's bytes, and
// every line that says where the log goes is true. Each run waits for the game's own lines in
// its files, never for a time.
#include "driven_game.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string user = "xdg/Ossaway/2002/";

// A game that goes from its title to the explore mode, writes `lines` warnings an update (each
// its own, so none folds into a count), a line to standard output and one to standard error
// through C stdio, ends itself after `updates` updates (0: never) and saves its slot when
// the explore mode closes at shut-down.
void write_chatty_game(const temp_folder& dir, int lines, int updates, int bulk = 0) {
    dir.write("game/ui_init.lua", "");
    dir.write("game/session_data_newgame.lua", "session_data = {}\n");
    dir.write("game/title_ui.lua",
              "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
              "function title_ui.update(dt) set_playmode('explore') end\n");
    dir.write("game/explore.lua",
              "explore = {} function explore.init() end function explore.open() end\n"
              "function explore.mousemotion() end\n"
              "local updates = 0\n"
              "function explore.update(dt)\n"
              "    updates = updates + 1\n"
              "    for line = 1, " +
                  std::to_string(lines) +
                  " do WARN('game: update ' .. updates .. ' line ' .. line) end\n"
                  "    io.write('- game: on standard output\\n') io.flush()\n"
                  "    if " +
                  std::to_string(bulk) +
                  " > 0 then\n"
                  "        io.write('- game: bulk ', string.rep('b', " +
                  std::to_string(bulk) +
                  "), '\\n')\n"
                  "    end\n"
                  "    io.stderr:write('- game: on standard error\\n')\n"
                  "    if updates == " +
                  std::to_string(updates) +
                  " then exit() end\n"
                  "end\n"
                  "function explore.close()\n"
                  "    WARN('game: slot saved ' .. tostring(save_saveslot(1)))\n"
                  "end\n");
}

// Runs `script` (sh, in the game's folder, $1 the executable) under a private X server; its
// exit status.
int run_script(const temp_folder& dir, const std::string& script) {
    dir.write("run.sh", script);
    const int status = std::system(
        under_display(dir, "sh run.sh '" OSSAWAY_EXECUTABLE "' > script.txt 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
}

int count_lines(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = split_lines(text);
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// A stream closed at start is opened on /dev/null before the game opens any file: the lock
// file and trace.txt hold their own bytes only, and trace.txt says once that standard output
// is closed.
TEST(StandardStreams, ClosedStreamsReachNoFileOfTheGames) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const struct {
        const char* closing;  // the shell's redirections
        bool error_closed;
    } cases[] = {
        {">&- 2>err.txt", false},
        {">&- 2>&-", true},
        {"<&- >&- 2>&-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.closing);
        temp_folder dir;
        write_chatty_game(dir, 2, 3);
        const int status = run_script(
            dir, std::string("\"$1\" -skip-starter -windowed -transparent ") + c.closing + "\n");
        const std::string trace = dir.read(user + "trace.txt");
        ASSERT_EQ(status, 0) << dir.read("script.txt") << trace;
        EXPECT_EQ(dir.read(user + "lock"), "");
        EXPECT_EQ(count_lines(trace,
                              "! log: standard output is closed, lines go to the trace "
                              "log only"),
                  1)
            << trace;
        EXPECT_THAT(trace, HasSubstr("! game: update 3 line 2\n"));
        EXPECT_THAT(trace, HasSubstr("! game: slot saved true\n- "));
        EXPECT_THAT(trace, HasSubstr("- main: exiting\n"));
        EXPECT_THAT(trace, Not(HasSubstr("on standard")));
        EXPECT_TRUE(std::filesystem::exists(dir.file(user + "savegame1.dat")));
        if (!c.error_closed) {
            EXPECT_THAT(dir.read("err.txt"), HasSubstr("- game: on standard error"));
        }
    }
}

// Standard output into a FIFO whose reader holds it and reads nothing until the game has
// written more than the log's queue holds (20 lines and 200 KB of the script's own an update),
// or never: the game runs on, and ends on a quit with its closing save. trace.txt says when
// standard output stalled and, once the reader reads, how many lines it missed; the reader then
// gets whole lines again.
TEST(StandardStreams, AReaderThatStopsReadingDoesNotHoldTheGame) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const std::string stalled =
        "! log: standard output could not take a line (Resource temporarily unavailable), lines "
        "go to the trace log only until it can";
    const std::string resumed = "! log: standard output takes lines again after missing ";
    for (const bool resumes : {false, true}) {
        SCOPED_TRACE(resumes ? "the reader reads again" : "the reader never reads");
        temp_folder dir;
        write_chatty_game(dir, 20, 0, 200000);
        const int status = run_script(
            dir, std::string("set -u\n"
                             "mkfifo out.fifo\n"
                             "sh -c 'until [ -e go ]; do sleep 0.1; done; exec cat > got.txt' "
                             "< out.fifo &\n"
                             "reader=$!\n"
                             "\"$1\" -skip-starter -windowed -transparent > out.fifo 2> err.txt "
                             "&\n"
                             "game=$!\n"
                             // a file's text, waited for at most two minutes while the game runs
                             "wait_for() {\n"
                             "  for _ in $(seq 1 1200); do\n"
                             "    grep -qF -- \"$2\" \"$1\" 2>/dev/null && return 0\n"
                             "    kill -0 $game 2>/dev/null || return 1\n"
                             "    sleep 0.1\n"
                             "  done\n"
                             "  return 1\n"
                             "}\n"
                             "ok=0\n"
                             "wait_for " +
                             user + "trace.txt '! game: update 400 line 20' || ok=97\n" +
                             (resumes ? "touch go\n"
                                        "[ $ok = 0 ] && { wait_for got.txt '" +
                                            resumed +
                                            "' || ok=96; }\n"
                                            "[ $ok = 0 ] && { wait_for got.txt '! game: update' "
                                            "|| ok=95; }\n"
                                      : "") +
                             "kill -TERM $game\n"
                             "for _ in $(seq 1 600); do kill -0 $game 2>/dev/null || break; "
                             "sleep 0.1; done\n"
                             "kill -KILL $game 2>/dev/null\n"
                             "wait $game\n"
                             "status=$?\n"
                             "touch go\n"
                             "wait $reader\n"
                             "[ $ok = 0 ] || exit $ok\n"
                             "exit $status\n"));
        const std::string trace = dir.read(user + "trace.txt");
        ASSERT_EQ(status, 0) << dir.read("script.txt") << trace.substr(0, 4096);
        EXPECT_EQ(count_lines(trace, stalled), 1);
        EXPECT_THAT(trace, HasSubstr("! game: update 400 line 20\n"));
        EXPECT_THAT(trace, HasSubstr("! game: slot saved true\n"));
        EXPECT_THAT(trace, HasSubstr("- main: exiting\n"));
        EXPECT_TRUE(std::filesystem::exists(dir.file(user + "savegame1.dat")));
        const size_t stall = trace.find(stalled);
        const size_t again = trace.find(resumed);
        EXPECT_EQ(again != std::string::npos, resumes);
        if (!resumes) {
            // A reader that never reads again: the trace log's last line counts what it missed.
            const std::regex counted(
                "! log: standard output took (none of the last [1-9][0-9]* lines|only part of a "
                "line, and none of the [1-9][0-9]* lines after it)\n$");
            EXPECT_TRUE(std::regex_search(trace, counted)) << trace.substr(trace.size() - 400);
            continue;
        }
        EXPECT_LT(stall, again);
        // Whole lines only, each a report or the game's own line, and each once.
        const std::string got = dir.read("got.txt");
        ASSERT_EQ(got.back(), '\n');
        std::vector<std::string> seen;
        for (const std::string& line : split_lines(got)) {
            EXPECT_TRUE(line.size() >= 2 &&
                        std::string("-!*&").find(line[0]) != std::string::npos && line[1] == ' ')
                << line;
            if (line.rfind("! game: update ", 0) == 0) seen.push_back(line);
        }
        EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
        EXPECT_THAT(got, HasSubstr(resumed));
    }
}

// With trace.txt unopenable (a folder of that name) and standard output on a full disk,
// every line of the log is lost, and standard error says so once.
TEST(StandardStreams, WhenNoSinkTakesLinesStandardErrorSaysSoOnce) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_chatty_game(dir, 2, 3);
    std::filesystem::create_directories(dir.file(user + "trace.txt"));
    const int status =
        run_script(dir, "\"$1\" -skip-starter -windowed -transparent > /dev/full 2> err.txt\n");
    const std::string error = dir.read("err.txt");
    ASSERT_EQ(status, 0) << dir.read("script.txt") << error;
    EXPECT_EQ(count_lines(error,
                          "! log: neither the trace log nor standard output takes lines; "
                          "later lines are lost"),
              1)
        << error;
    EXPECT_TRUE(std::filesystem::exists(dir.file(user + "savegame1.dat")));
}

}  // namespace
