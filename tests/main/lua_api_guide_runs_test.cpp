// What the Lua guide says about running games, checked by running the engine under its own
// X server: what still runs after exit(), the one save of a game that quits by Escape or by
// its window, and the guide's script that checks a game without a screen. Each run waits
// for the game's own lines, never for a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

using testing::HasSubstr;

namespace {

int count_of(const std::string& text, const std::string& line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
        ++count;
    return count;
}

class guide_runs : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string tool : {"xdotool", "Xvfb", "import"})
            if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is needed to run the game";
    }
    static int status_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1000; }
};

// The guide's example against a game that quits in the first of a frame's three updates,
// by Escape, or by a TERM signal: the frame's remaining updates and key callbacks reach the
// scripts unless the flag stops them, explore.close always runs, and the game is saved once
// unless explore.close saves whatever happened.
TEST_F(guide_runs, WhatRunsAfterExitAndTheOneSaveAreAsTheGuideSays) {
    const std::string example = example_after("### Ending the game, and saving once");
    ASSERT_THAT(example, HasSubstr("local function save_and_quit()"));
    const std::regex guard("\\n *if quitting then return end");
    const std::string close_check = "if not quitting then save_saveslot(1) end";
    ASSERT_THAT(example, HasSubstr(close_check));
    const std::string unguarded = std::regex_replace(example, guard, "");
    std::string saving_always = example;
    saving_always.replace(saving_always.find(close_check), close_check.size(), "save_saveslot(1)");
    // The key a holds its frame for a second or more, so the next frame runs three updates;
    // the first of them ends the game and waits for the file "go", which the driver makes once
    // it has sent the key b for the frame's events.
    const std::string in_an_update =
        "'wait:! game: ready' key:a 'wait:! game: exit called' key:b touch:go";
    const struct {
        const char* why;
        std::string script;
        std::string steps;
        int updates_after;  // "update after exit" lines
        bool keys_after;    // a "key after exit" line
        int saves;
    } cases[] = {
        {"the guide's example, quitting in an update", example, in_an_update, 0, false, 1},
        {"without its early returns", unguarded, in_an_update, 2, true, 1},
        {"the guide's example, quitting by Escape", example, "'wait:! game: ready' key:Escape", 0,
         false, 1},
        {"explore.close saving whatever happened", saving_always, "'wait:! game: ready' key:Escape",
         0, false, 2},
        {"the guide's example, the window closed", example, "'wait:! game: ready' signal:TERM", 0,
         false, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        temp_folder dir;
        dir.write("game/ui_init.lua", "");
        dir.write("game/title_ui.lua",
                  "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                  "function title_ui.update(dt)\n"
                  "    if not started then started = true set_playmode('explore') end\n"
                  "end\n");
        // The game's own functions the example calls, which note what reaches them.
        dir.write("game/explore.lua",
                  "explore = {view_altitude = 10}\n"
                  "session_data = {}\n"
                  "local armed, exited, after = false, false, 0\n"
                  "function explore.init() end\n"
                  "function explore.open() WARN('game: ready') end\n"
                  "function explore.mousemotion() end\n"
                  "function step(dt)\n"
                  "    if exited then\n"
                  "        after = after + 1\n"
                  "        WARN('game: update after exit ' .. after)\n"
                  "        return\n"
                  "    end\n"
                  "    if not armed then return end\n"
                  "    armed, exited = false, true\n"
                  "    WARN('game: exit called')\n"
                  "    local start = os.time()\n"
                  "    while not io.open('go') and os.time() < start + 60 do end\n"
                  "    return 'won'\n"
                  "end\n"
                  "function press(key)\n"
                  "    if exited then WARN('game: key after exit ' .. key) return end\n"
                  "    if key == 'a' then\n"
                  "        local start = os.time()\n"
                  "        while os.time() < start + 2 do end\n"
                  "        armed = true\n"
                  "    end\n"
                  "end\n"
                  "function release(key)\n"
                  "    if exited then WARN('game: key after exit ' .. key) end\n"
                  "end\n"
                  "function click() end\n" +
                      each.script +
                      "\nlocal close = explore.close\n"
                      "function explore.close() WARN('game: close') close() end\n");
        const int status =
            std::system(under_display(dir, "'" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE
                                           "' . -transparent -skip-starter -windowed -- " +
                                               each.steps)
                            .c_str());
        // One run ends by SIGTERM: what the game said is read where a quit signal cuts nothing.
        const std::string output = game_trace(dir);
        ASSERT_EQ(status_of(status), 0) << output;
        EXPECT_EQ(count_of(output, "! game: update after exit"), each.updates_after) << output;
        EXPECT_EQ(output.find("! game: key after exit b") != std::string::npos, each.keys_after)
            << output;
        EXPECT_EQ(count_of(output, "- playcontroller live save saveslot: saving session to"),
                  each.saves)
            << output;
        EXPECT_EQ(count_of(output, "! game: close"), 1) << output;
    }
    const std::string ending = folded_section("### Ending the game, and saving once");
    EXPECT_THAT(ending, HasSubstr("Called in an update, the frame's remaining updates (a frame "
                                  "runs up to three), so `explore.update` may come twice more"));
    EXPECT_THAT(ending, HasSubstr("the events after the one whose callback called `exit()` "
                                  "included. At shut-down `explore.close` is called"));
    EXPECT_THAT(ending, HasSubstr("sets a flag of its own where it calls `exit()`, and returns "
                                  "early from `explore.update` and its event callbacks while "
                                  "the flag is set"));
    EXPECT_THAT(ending, HasSubstr("its save replaces that one with a later state"));
}

// The guide's check script plays the starting game of tools/new-game.sh, takes its
// screenshot once the explore mode has been drawn (at the line of its fourth update), and
// finds the playback of its recording writing the same lines.
TEST_F(guide_runs, TheGuidesCheckScriptPlaysTheStartingGameAndItsRecording) {
    const std::string guide_section = section(guide(), "## Checking a game without a screen");
    std::smatch script;
    ASSERT_TRUE(std::regex_search(guide_section, script, std::regex("```sh\\n([\\s\\S]*?)```")));
    temp_folder dir;
    const std::string game = dir.file("game");
    ASSERT_EQ(std::system(
                  ("'" OSSAWAY_SOURCE_DIR "/tools/new-game.sh' '" + game + "' >/dev/null").c_str()),
              0);
    dir.write("game/check.sh", script[1].str());
    std::filesystem::permissions(game + "/check.sh", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    const int status = std::system(("cd '" + game +
                                    "' && '" OSSAWAY_WITH_DISPLAY
                                    "' ./check.sh '" OSSAWAY_EXECUTABLE "' > run.txt 2>&1")
                                       .c_str());
    const std::filesystem::path folder = game;
    EXPECT_EQ(status_of(status), 0)
        << read_file(folder / "run.txt") << read_file(folder / "check.txt");
    const std::string recorded = read_file(folder / "check.txt");
    EXPECT_THAT(recorded, HasSubstr("- game: explore open"));
    EXPECT_THAT(script[1].str(),
                HasSubstr("wait_for \"- game: explore shown\"\nxdotool mousemove"));
    EXPECT_THAT(recorded, HasSubstr("- game: explore shown"));
    EXPECT_THAT(recorded, HasSubstr("- game: bye"));
    EXPECT_THAT(read_file(folder / "replay.txt"), HasSubstr("- game: bye"));
    // A PNG of the window: its width and height in the header, big-endian.
    const std::string png = read_file(folder / "check.png");
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) |
               (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) |
               static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 800);
    EXPECT_EQ(be32(20), 600);
    // The check kept to a per-user folder of its own.
    EXPECT_TRUE(std::filesystem::exists(folder / "check-user/Ossaway/2002/trace.txt"));
    const std::string words = std::regex_replace(guide_section, std::regex("\\s+"), " ");
    EXPECT_THAT(words, HasSubstr("`tools/with-display.sh <command>` starts one"));
    EXPECT_THAT(words, HasSubstr("wait for a line, never for a fixed time"));
}

// Ctrl-C sends SIGINT to the terminal's foreground process group: the script and the game it
// started in the background. The game, started as the guide's check script starts it, gets
// it as a quit and ends by itself; started with & alone, it ignores SIGINT and must be sent
// TERM.
TEST_F(guide_runs, CtrlCReachesAGameStartedAsTheCheckScriptStartsIt) {
    const std::string guide_section = section(guide(), "## Checking a game without a screen");
    const std::string keeps_sigint = "env --default-signal=INT ";
    std::smatch start;
    ASSERT_TRUE(std::regex_search(guide_section, start, std::regex(keeps_sigint + "[^&]*&")));
    temp_folder dir;
    const std::string game = dir.file("game");
    ASSERT_EQ(std::system(
                  ("'" OSSAWAY_SOURCE_DIR "/tools/new-game.sh' '" + game + "' >/dev/null").c_str()),
              0);
    // Ctrl-C as a terminal sends it: the script runs with SIGINT at its default in a process
    // group of its own, and the whole group gets the signal once the title is up.
    dir.write("game/ctrl_c.sh",
              "env --default-signal=INT setsid bash start.sh \"$1\" &\n"
              "group=$!\n"
              "wait_for() {\n"
              "    for _ in $(seq 600); do\n"
              "        grep -qF -- \"$1\" check.txt 2>/dev/null && return\n"
              "        sleep 0.1\n"
              "    done\n"
              "    echo \"no line: $1\"\n"
              "    exit 1\n"
              "}\n"
              "wait_for '- game: title open'\n"
              "grep SigIgn /proc/$(cat game.pid)/status > ignored.txt\n"
              "kill -INT -- -$group\n"
              "[ \"$2\" = term ] && kill -TERM $(cat game.pid)\n"
              "wait_for '- main: exiting'\n");
    const struct {
        const char* why;
        std::string start;
        bool ignores_sigint;
        const char* then;  // what the driver sends the game after SIGINT
    } rows[] = {
        {"started as the guide's script starts it", start.str(), false, "none"},
        {"started with & alone", start.str().substr(keeps_sigint.size()), true, "term"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        std::filesystem::remove(game + "/check.txt");
        dir.write("game/start.sh", "ossaway=\"$1\"\n" + row.start + "\necho $! > game.pid\nwait\n");
        const int status =
            std::system(("cd '" + game + "' && env XDG_DATA_HOME='" + dir.file("xdg") +
                         "' '" OSSAWAY_WITH_DISPLAY
                         "' bash ctrl_c.sh '" OSSAWAY_EXECUTABLE "' " +
                         row.then + " > run.txt 2>&1")
                            .c_str());
        const std::string output = dir.read("game/check.txt");
        ASSERT_EQ(status_of(status), 0) << dir.read("game/run.txt") << output;
        const std::string ignored = dir.read("game/ignored.txt");
        ASSERT_THAT(ignored, HasSubstr("SigIgn:"));
        const unsigned long long mask =
            std::stoull(ignored.substr(ignored.find(':') + 1), nullptr, 16);
        EXPECT_EQ((mask >> (SIGINT - 1) & 1) != 0, row.ignores_sigint) << ignored;
        EXPECT_THAT(output, HasSubstr("- main: exiting"));
    }
    const std::string words = std::regex_replace(guide_section, std::regex("\\s+"), " ");
    EXPECT_THAT(words, HasSubstr("a job started so by a script (a shell without job control) "
                                 "ignores SIGINT"));
    EXPECT_THAT(words, HasSubstr("Started with `env --default-signal=INT`, as in the script "
                                 "below, the game gets SIGINT at its default, and Ctrl-C closes "
                                 "it as closing its window does"));
}

// A playback runs the game's own file functions on the files as they are now: a game that
// counts its runs in a file reads, in the playback of its first run's recording, the count a
// later run wrote and writes one more, with no line of the playback's. Played back in a copy
// of its folder made before the recording, it reads and writes what the recorded run did.
TEST_F(guide_runs, APlaybackReadsAndWritesTheGamesFilesAsTheyAreNow) {
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
              "local counted = false\n"
              "function title_ui.update(dt)\n"
              "    -- exit() ends the game at the frame's end: its later updates count nothing.\n"
              "    if counted then return end\n"
              "    counted = true\n"
              "    local count = load_table('count.dat')\n"
              "    local n = (count and count.n or 0) + 1\n"
              "    save_table('count.dat', {n = n})\n"
              "    WARN('game: run ' .. n)\n"
              "    exit()\n"
              "end\n");
    temp_folder before;
    std::filesystem::copy(dir.file("game"), before.file("game"),
                          std::filesystem::copy_options::recursive);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-transparent -record run1.rpl"), 0) << output;
    ASSERT_THAT(output, HasSubstr("! game: run 1\n"));
    ASSERT_EQ(drive(dir, {}, output, "-transparent"), 0) << output;
    ASSERT_THAT(output, HasSubstr("! game: run 2\n"));
    const std::string second_count = dir.read("count.dat");

    ASSERT_EQ(drive(dir, {}, output, "-transparent -playback run1.rpl"), 0) << output;
    EXPECT_THAT(output, HasSubstr("! game: run 3\n"));
    EXPECT_THAT(output, testing::Not(HasSubstr("error in")));
    EXPECT_NE(dir.read("count.dat"), second_count);

    std::filesystem::copy_file(dir.file("run1.rpl"), before.file("run1.rpl"));
    ASSERT_EQ(drive(before, {}, output, "-transparent -playback run1.rpl"), 0) << output;
    EXPECT_THAT(output, HasSubstr("! game: run 1\n"));

    const std::string words =
        folded_section("### Game control, save slots, options, tables and the log");
    EXPECT_THAT(words, HasSubstr("A playback runs the game's own file functions for real, on the "
                                 "files as they are now: `load_table` and the area files read "
                                 "today's files, and `save_table`, `area_save`, `world_save`, "
                                 "`area_save_table_version` and `set_option` write over them, "
                                 "with no line to say so"));
    EXPECT_THAT(words, HasSubstr("copy the game's folder (with a per-user folder of its own: "
                                 "`XDG_DATA_HOME`) before you record, and play back in a fresh "
                                 "copy of that copy"));
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("a playback runs the game's own file functions for real, so "
                                  "`load_table` and the area files read the files as they are "
                                  "now, and `save_table`, `area_save`, `world_save`, "
                                  "`area_save_table_version` and `set_option` write over them, "
                                  "with no line to say so"));
    EXPECT_THAT(readme, HasSubstr("copy the game's folder (with a per-user folder of its own: "
                                  "`XDG_DATA_HOME`) before you record, and play back in a fresh "
                                  "copy of that copy"));
}

}  // namespace
