// The game ended without Escape: closing the window (the close box, a logout, SIGTERM, SIGINT
// and SIGHUP all reach the game as SDL's quit event) keeps the sample's game in its slot, a
// save that fails is said, after which the game goes on, the serious-error pages that wait
// for Escape or Space close too, and so does a playback, which then reads no more of its
// replay. A sprite deleted just before the end is no fault. Each run waits for the game's own
// lines, never for a time.
#include "shell/user_folder_lock.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"

using testing::HasSubstr;
using testing::Not;

namespace {

class GameClose : public testing::Test {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        copy_sample_archives(dir);
    }

    // Runs a new game in slot 1 up to the explore mode, then `steps`; the exit status.
    int play_new_game(std::initializer_list<std::string> steps) {
        return drive(dir, into_explore(steps), output);
    }

    std::string slot_path() const { return dir.file("xdg/Ossaway/2002/savegame1.dat"); }

    temp_folder dir;
    std::string output;
};

class GameCloseMidGame : public GameClose, public testing::WithParamInterface<std::string> {};

// Each close that reaches the game as a quit runs the shut-down, where the sample saves.
TEST_P(GameCloseMidGame, SavesTheGame) {
    ASSERT_EQ(play_new_game({GetParam()}), 0) << output;
    EXPECT_THAT(output, HasSubstr("- main: got sdl quit command, exiting..."));
    const size_t closed = output.find("- game: explore close");
    ASSERT_NE(closed, std::string::npos) << output;
    EXPECT_NE(output.find("- game: Game saved in slot 1", closed), std::string::npos) << output;
    EXPECT_THAT(output, HasSubstr("- main: exiting"));
    EXPECT_TRUE(std::filesystem::exists(slot_path()));
}

INSTANTIATE_TEST_SUITE_P(GameClose, GameCloseMidGame,
                         testing::Values(close_box, "signal:TERM", "signal:HUP"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param == close_box ? std::string("CloseBox")
                                                            : info.param.substr(7);
                         });

TEST_F(GameClose, AFailedSaveIsSaidAndTheGameGoesOn) {
    // A folder where the slot's ".part" file goes: no save of slot 1 can be written.
    std::filesystem::create_directories(slot_path() + ".part");
    // Closed by its close box: no quit signal cuts standard output's end short, and the sample's
    // own lines are on standard output alone.
    ASSERT_EQ(play_new_game({"key:Escape", "wait:- game: Save failed: slot 1 was not saved",
                             "down:Right", "wait:- game: walk RIGHT from", "up:Right",
                             "wait:- game: stop RIGHT at", close_box}),
              0)
        << output;
    // The game ended from the close, not from a quit after the save, and said nothing false.
    EXPECT_THAT(output, HasSubstr("- main: got sdl quit command, exiting..."));
    EXPECT_THAT(output, Not(HasSubstr("Game saved")));
    const size_t closed = output.find("- game: explore close");
    ASSERT_NE(closed, std::string::npos) << output;
    const size_t failed = output.find(
        "* playcontroller live save saveslot fatal: couldn't write ``savegame1.dat''", closed);
    ASSERT_NE(failed, std::string::npos) << output;
    EXPECT_NE(output.find("- game: Save failed: slot 1 was not saved", failed), std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(slot_path()));
}

// One serious-error page run: the game, what it finds, how it is driven, what it logs.
struct page_run {
    const char* name;
    int damaged_slots;           // slots from 1 on that hold no save: a page each at start-up
    const char* explore_update;  // the body of the game's explore.update
    std::vector<std::string> steps;
    // Runs of whole lines, each after the one before it: a run proves that nothing (such as a
    // later page) came between its lines.
    std::vector<std::string> in_order;
    bool frames_ran;
};

void PrintTo(const page_run& run, std::ostream* out) {
    *out << run.name;
}

const std::string page_shown = "- main: showing serious error screen\n";
const std::string wait_page = "wait:- main: showing serious error screen";
const std::string closed_by_quit = "- main: got sdl quit command, closing serious error screen\n";
const std::string data_page = "! main: IO failure detected, showing IO failure message\n";
const std::string data_page_passed =
    "- main: quit already asked, not showing serious error screen ``Installation or Hardware "
    "I/O Error Detected''\n";
const std::string after_data_page = "- main: closing playmode\n";
const std::string play_quit = "- main: got sdl quit command, exiting...\n";
const std::string exiting = "- main: exiting\n";
// Every damaged slot is named before the first slot's page.
const std::string slot_damaged = "! playcontroller live get fileslots: could not validate slot ";

const page_run page_runs[] = {
    // A signal on the first damaged slot's page: the second slot's page is not shown, and no
    // frame runs before the shut-down.
    {"TermOnADamagedSlotsPage",
     2,
     "",
     {wait_page, "signal:TERM"},
     {slot_damaged + "0, setting inactive\n", slot_damaged + "1, setting inactive\n",
      page_shown + closed_by_quit + "- main: entering control loop\n", exiting},
     false},
    {"IntOnADamagedSlotsPage",
     2,
     "",
     {wait_page, "signal:INT"},
     {slot_damaged + "0, setting inactive\n", slot_damaged + "1, setting inactive\n",
      page_shown + closed_by_quit + "- main: entering control loop\n", exiting},
     false},
    {"HupOnADamagedSlotsPage",
     2,
     "",
     {wait_page, "signal:HUP"},
     {slot_damaged + "0, setting inactive\n", slot_damaged + "1, setting inactive\n",
      page_shown + closed_by_quit + "- main: entering control loop\n", exiting},
     false},
    // Escape keeps its meaning: the game starts. SIGTERM in play then leaves the damaged-data
    // page at shut-down no wait.
    {"EscapeOnADamagedSlotsPageStartsTheGame",
     1,
     "",
     {wait_page, "key:Escape", "wait:! game: explore open", "signal:TERM"},
     {page_shown + "- main: entering control loop\n", play_quit,
      data_page + data_page_passed + after_data_page, exiting},
     true},
    // The script's exit() is no quit event: the damaged-data page at shut-down waits, and a
    // signal closes it; shut-down goes on from there.
    {"TermOnTheDamagedDataPage",
     0,
     "exit()",
     {wait_page, "signal:TERM"},
     {data_page + page_shown + closed_by_quit + after_data_page, exiting},
     true},
    {"IntOnTheDamagedDataPage",
     0,
     "exit()",
     {wait_page, "signal:INT"},
     {data_page + page_shown + closed_by_quit + after_data_page, exiting},
     true},
    {"HupOnTheDamagedDataPage",
     0,
     "exit()",
     {wait_page, "signal:HUP"},
     {data_page + page_shown + closed_by_quit + after_data_page, exiting},
     true},
    // Play ended by SIGTERM: the damaged data found at shut-down shows no page that waits.
    {"TermInPlayThenDamagedData",
     0,
     "",
     {"wait:! game: explore open", "signal:TERM"},
     {play_quit, data_page + data_page_passed + after_data_page, exiting},
     true},
};

class SeriousErrorPageClose : public testing::TestWithParam<page_run> {
  protected:
    // A game that goes from its title straight to the explore mode and, closing it at
    // shut-down, includes a script whose stored block fails its checksum: damaged data. The
    // pages draw in the font "simple", here one white square for the letter A.
    void write_game(const page_run& run) {
        glob_bytes::archive data;
        add_page_font(data);
        data.add("game/title_ui.lua",
                 "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                 "function title_ui.update(dt) set_playmode('explore') end\n");
        data.add("game/explore.lua",
                 std::string("explore = {} function explore.init() end\n"
                             "function explore.open() WARN('game: explore open') end\n"
                             "function explore.close() include('broken') end\n"
                             "function explore.update(dt) ") +
                     run.explore_update + " end\n");
        data.add("game/broken.lua", "x = 1");
        data.entries.back().checksum += 1;
        write_data_only_game(dir, data);
        // A slot file too short for its header.
        for (int slot = 1; slot <= run.damaged_slots; ++slot)
            dir.write("xdg/Ossaway/2002/savegame" + std::to_string(slot) + ".dat",
                      std::string(4, '\0'));
    }

    temp_folder dir;
};

// A page that waits for Escape or Space also closes on a quit event, the signals included:
// the run ends within the driver's minute, with status 0 after the whole shut-down.
TEST_P(SeriousErrorPageClose, EndsTheRunWithStatusZero) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const page_run& run = GetParam();
    write_game(run);
    std::string output;
    ASSERT_EQ(drive(dir, run.steps, output), 0) << output;
    output = game_trace(dir);
    size_t at = 0;
    for (const std::string& lines : run.in_order) {
        const size_t found = output.find(lines, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order:\n" << lines << output;
        at = found + lines.size();
    }
    EXPECT_EQ(output.find("- main: reset flag set") != std::string::npos, run.frames_ran) << output;
}

INSTANTIATE_TEST_SUITE_P(GameClose, SeriousErrorPageClose, testing::ValuesIn(page_runs),
                         [](const testing::TestParamInfo<page_run>& info) {
                             return std::string(info.param.name);
                         });

// A quit on a damaged slot's page is read from SDL, so the recording holds no quit, and the
// playback, whose recorded slots are not damaged, shows no page. The recording holds no frame
// after its start, so the playback runs none either and ends where the recorded run did.
TEST_F(SeriousErrorPageClose, APlaybackOfARunEndedOnADamagedSlotsPageEndsBeforeItsFirstFrame) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const page_run& run = page_runs[0];
    write_game(run);
    std::string recorded;
    ASSERT_EQ(drive(dir, run.steps, recorded, "-record replay.dat"), 0) << recorded;
    ASSERT_THAT(game_trace(dir), HasSubstr(page_shown + closed_by_quit));
    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-playback replay.dat"), 0) << played;
    EXPECT_THAT(played, HasSubstr("- main: entering control loop\n"
                                  "- main: io failures? 0\n"
                                  "- playcontroller playback: the recording holds no frame, so "
                                  "the playback ends before its first frame\n"));
    EXPECT_THAT(played, Not(HasSubstr(page_shown)));
    EXPECT_THAT(played, Not(HasSubstr("- main: reset flag set")));
    EXPECT_THAT(played, Not(HasSubstr("error in"))) << played;
    EXPECT_THAT(played, HasSubstr(exiting));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A run closed on a damaged save slot's page at start-up ends with status "
                          "0 before its first frame, but the page reads its quit from SDL, so the "
                          "recording holds no quit, and its playback, whose recorded slots are "
                          "not damaged, shows no page. The recording holds no frame after its "
                          "start, so the playback runs none either and ends where the recorded "
                          "run did"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a damaged save slot's page"),
                HasSubstr("\"- playcontroller playback: the recording holds no frame, so the "
                          "playback ends before its first frame\""));
}

// A sprite deleted in the game's last update, or while the world is paused, is closed and
// waits for an area update to remove it, which never comes: the area closed at shut-down
// passes over it, and the game ends without a "*" line after it. Each run asks for one update
// a frame (-goslow): a slow frame would otherwise run more updates after the one that deleted
// the sprite, and the deletion would not be the game's last update.
struct deleted_sprite_run {
    const char* name;
    const char* keydown;  // the body of explore.keydown(key)
    const char* update;   // the body of explore.update, before it says the game is ready
    std::vector<std::string> steps;
};

void PrintTo(const deleted_sprite_run& run, std::ostream* out) {
    *out << run.name;
}

const deleted_sprite_run deleted_sprite_runs[] = {
    // The key arms the next update, its frame's only one.
    {"DeletedThenExitInOneUpdate",
     "armed = key == 'd'",
     "if armed then armed = false delete() exit() end",
     {"wait:! game: ready", "key:d"}},
    // The update waits for the file "go", made only after the signal was sent: the quit
    // event is then in the queue when the frame that deleted the sprite ends.
    {"DeletedThenTerm",
     "armed = key == 'd'",
     "if armed then armed = false delete() wait_for('go') end",
     {"wait:! game: ready", "key:d", "wait:! game: shot54 deleted", "signal:TERM", "touch:go"}},
    {"DeletedWhilePausedThenQuit",
     "if key == 'd' then delete() elseif key == 'q' then exit() end",
     "explore.pause_flag = true",
     {"wait:! game: ready", "key:d", "wait:! game: shot54 deleted", "key:q"}},
};

class DeletedSpriteAtTheEnd : public testing::TestWithParam<deleted_sprite_run> {
  protected:
    void write_game(const deleted_sprite_run& run) {
        glob_bytes::archive data;
        add_start_into_explore(data);
        data.add("game/explore.lua",
                 std::string("explore = {}\n"
                             "function explore.init() end\n"
                             "function explore.open()\n"
                             "    open_world() open_area('a', 8, 8) set_cur_area('a')\n"
                             "    add_sprite('a', 'shot54', 1, 1, 0)\n"
                             "end\n"
                             "function explore.close() end\n"
                             "function explore.mousemotion() end\n"
                             "function explore.keypressed() end\n"
                             "function delete() del_sprite('a', 'shot54') "
                             "WARN('game: shot54 deleted') end\n"
                             "function wait_for(file)\n"
                             "    local start = os.time()\n"
                             "    while not io.open(file) and os.time() < start + 60 do end\n"
                             "end\n"
                             "function explore.keydown(key) ") +
                     run.keydown +
                     " end\n"
                     "function explore.update(dt) " +
                     run.update +
                     "\n    if not ready then ready = true WARN('game: ready') end\n"
                     "end\n");
        write_data_only_game(dir, data);
    }

    temp_folder dir;
};

TEST_P(DeletedSpriteAtTheEnd, EndsWithoutAFaultLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const deleted_sprite_run& run = GetParam();
    write_game(run);
    std::string output;
    ASSERT_EQ(drive(dir, run.steps, output, "-goslow"), 0) << output;
    output = game_trace(dir);
    const size_t deleted = output.find("! game: shot54 deleted");
    ASSERT_NE(deleted, std::string::npos) << output;
    // The area was closed at shut-down with the deleted sprite still listed.
    EXPECT_NE(output.find("- area close: area ``a''", deleted), std::string::npos) << output;
    EXPECT_THAT(output, HasSubstr(exiting));
    // The game has no pictures or sounds of its own, whose lines come before.
    EXPECT_EQ(output.find("\n* ", deleted), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(GameClose, DeletedSpriteAtTheEnd, testing::ValuesIn(deleted_sprite_runs),
                         [](const testing::TestParamInfo<deleted_sprite_run>& info) {
                             return std::string(info.param.name);
                         });

// The two recordings the playbacks below play: a new game walked to the pond, then ended by
// Escape (which saves and quits) or by SIGTERM (the sample saves at shut-down). Each is made
// once, and its run's output kept beside it.
enum class recorded_end { escape, close };

const std::string& recording(recorded_end end, std::string& output) {
    static std::map<recorded_end, std::pair<std::string, std::string>> made;
    static temp_folder folder;
    auto found = made.find(end);
    if (found == made.end()) {
        const auto run = std::make_unique<temp_folder>();
        copy_sample_archives(*run);
        const std::string last = end == recorded_end::escape ? "key:Escape" : "signal:TERM";
        std::vector<std::string> steps =
            into_explore({"down:Right", "next:- game: into the pond", "up:Right", last});
        std::string recorded;
        const int status = drive(*run, steps, recorded, "-record replay.rpl");
        const std::string name = end == recorded_end::escape ? "escape.rpl" : "close.rpl";
        if (status == 0) std::filesystem::copy_file(run->file("replay.rpl"), folder.file(name));
        found =
            made.emplace(end, std::make_pair(status == 0 ? folder.file(name) : "", recorded)).first;
    }
    output = found->second.second;
    return found->second.first;
}

bool has_error_line(const std::string& output) {
    return output.rfind("* ", 0) == 0 || output.find("\n* ") != std::string::npos;
}

const std::string playback_ended_save =
    "- playcontroller playback save saveslot: the playback has ended, saveslot 0 is not saved\n";

struct playback_stop {
    const char* name;
    recorded_end recording;
    std::string step;
    bool quit;        // a quit event, said on its own line
    const char* end;  // the game line of the recorded run's end, which never comes
};

void PrintTo(const playback_stop& stop, std::ostream* out) {
    *out << stop.name;
}

const playback_stop playback_stops[] = {
    {"CloseBox", recorded_end::escape, close_box, true, "- game: explore quit"},
    {"Term", recorded_end::escape, "signal:TERM", true, "- game: explore quit"},
    {"Int", recorded_end::escape, "signal:INT", true, "- game: explore quit"},
    {"Hup", recorded_end::escape, "signal:HUP", true, "- game: explore quit"},
    // The recorded run saved at its close; the playback's shut-down saves nothing and blames
    // no replay for what its stopped frames left unread.
    {"F12", recorded_end::close, "key:F12", false, "- game: Game saved in slot 1"},
};

class PlaybackClose : public testing::TestWithParam<playback_stop> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        copy_sample_archives(dir);
    }
    temp_folder dir;
};

// A playback holds the per-user folder like any game: a quit or F12 ends it early, with
// status 0, after a shut-down that reads nothing more of the replay, and frees the folder.
TEST_P(PlaybackClose, EndsThePlaybackCleanly) {
    const playback_stop& stop = GetParam();
    std::string recorded;
    const std::string& replay = recording(stop.recording, recorded);
    ASSERT_FALSE(replay.empty()) << recorded;
    ASSERT_THAT(recorded, HasSubstr(stop.end));
    std::filesystem::copy_file(replay, dir.file("replay.rpl"));
    std::string output;
    ASSERT_EQ(drive(dir, {"wait:- game: explore open", stop.step}, output, "-playback replay.rpl"),
              0)
        << output;
    EXPECT_EQ(
        output.find("- main: got sdl quit command, stopping the playback\n") != std::string::npos,
        stop.quit)
        << output;
    EXPECT_FALSE(has_error_line(output)) << output;
    EXPECT_THAT(output, Not(HasSubstr(stop.end)));
    EXPECT_THAT(output,
                HasSubstr(playback_ended_save + "- game: Save failed: slot 1 was not saved"));
    EXPECT_THAT(output, HasSubstr("- main: exiting"));
    user_folder_lock second_copy;
    EXPECT_EQ(second_copy.take(dir.file("xdg") + "/Ossaway/2002/"),
              user_folder_lock::outcome::taken);
}

INSTANTIATE_TEST_SUITE_P(GameClose, PlaybackClose, testing::ValuesIn(playback_stops),
                         [](const testing::TestParamInfo<playback_stop>& info) {
                             return std::string(info.param.name);
                         });

// Played to its end, a recording that saved at its close gives its save's recorded answer.
TEST(PlaybackCloseToTheEnd, GivesTheRecordedSaveAnswer) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    std::string recorded;
    const std::string& replay = recording(recorded_end::close, recorded);
    ASSERT_FALSE(replay.empty()) << recorded;
    temp_folder dir;
    copy_sample_archives(dir);
    std::filesystem::copy_file(replay, dir.file("replay.rpl"));
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-playback replay.rpl"), 0) << output;
    EXPECT_FALSE(has_error_line(output)) << output;
    EXPECT_THAT(output, HasSubstr("- playcontroller playback save saveslot: saving 0 vs 0\n"
                                  "- game: Game saved in slot 1"));
    EXPECT_EQ(game_lines(output), game_lines(recorded));
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg/Ossaway/2002/savegame1.dat")));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| the recorded `exit()` or quit |"),
                HasSubstr("the shut-down gets its recorded answers"));
}

// The guide and the README tell a launcher that a quit ends the game on either page.
TEST(GameCloseDocs, SayThatAQuitClosesBothPages) {
    const std::string packing = folded_section("## Packing and shipping a game");
    EXPECT_THAT(packing, HasSubstr("Closing the window, a logout, SIGTERM, SIGINT or SIGHUP close "
                                   "either page too, and the program ends with status 0"));
    EXPECT_THAT(packing, HasSubstr("\"- main: quit already asked, not showing serious error "
                                   "screen ``<title>''\""));
    EXPECT_THAT(packing, Not(HasSubstr("SIGKILL")));
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("A quit (SIGINT too) also closes the two pages that wait for "
                                  "Escape or Space, and the program ends with status 0"));
    EXPECT_THAT(readme, HasSubstr("the later damaged slots get no page (the log named every "
                                  "damaged slot before the first page: \"" +
                                  slot_damaged + "N, setting inactive\""));
    EXPECT_THAT(readme, HasSubstr("the damaged-data page does not wait: the log names it instead "
                                  "(\"" +
                                  data_page_passed.substr(0, data_page_passed.size() - 1) + "\")"));
    // A failed save at a close is no exception to the status, only to what is kept.
    EXPECT_THAT(readme, HasSubstr("closing ends the game with status 0 all the same, and what was "
                                  "played since the last save is lost"));
}

}  // namespace
