// A data file that fails to read part-way through a game, as a failing disk leaves it: the game
// ends with the damaged-data page, whose "Your progress has NOT been saved" holds, because no
// save of the game is put in place after the failure, at shut-down included. A page whose
// font's own picture was damaged cannot be drawn, so the game ends without waiting for a key
// on a blank window. Each run waits for the game's own lines, never for a time.
#include "driven_game.h"
#include "guide_text.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/fileglob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

namespace fs = std::filesystem;

// Turns 64 bytes in the middle of the stored block of `name` in the archive at `path`.
void damage_block(const std::string& path, const std::string& name) {
    int64_t middle = 0;
    {
        fileglob glob;
        ASSERT_EQ(glob.open(path, false), 0);
        const fileglob::index_entry* entry = glob.find(name);
        ASSERT_NE(entry, nullptr) << name;
        ASSERT_GT(entry->span, 80) << name;
        middle = entry->offset + entry->span / 2;
    }
    std::fstream archive(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string bytes(64, '\0');
    archive.seekg(middle - 32);
    archive.read(bytes.data(), 64);
    for (char& byte : bytes) byte = static_cast<char>(~byte);
    archive.seekp(middle - 32);
    archive.write(bytes.data(), 64);
    ASSERT_TRUE(archive.good());
}

// Every file of the per-user folder and of the game's world folder with its bytes, but the
// trace log, which each run writes anew.
std::map<std::string, std::string> saved_files(const temp_folder& dir) {
    std::map<std::string, std::string> files;
    for (const char* place : {"xdg/Ossaway/2002", "world"}) {
        if (!fs::exists(dir.file(place))) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir.file(place))) {
            const std::string name = fs::relative(entry.path(), dir.path()).string();
            if (entry.is_regular_file() && entry.path().filename() != "trace.txt")
                files[name] = dir.read(name);
        }
    }
    return files;
}

// A game that goes from its title to the explore mode of slot 1 (continued when it was
// saved), opens the world there, which reads world/gateways.dat from world.glob, and ends
// itself; closing the explore mode at shut-down it counts the slots, then saves its slot, its
// area and the graph. The slot is loaded once: the title's frame may run more updates after
// the one that left it.
void write_tiny_game(const temp_folder& dir) {
    glob_bytes::archive data;
    add_page_font(data);
    data.add("game/session_data_newgame.lua", "session_data = {runs = 0}\n");
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
             "function title_ui.update(dt)\n"
             "    if started then return end\n"
             "    started = true load_saveslot(1) set_playmode('explore')\n"
             "end\n");
    data.add("game/explore.lua",
             "explore = {} function explore.init() end\n"
             "function explore.open()\n"
             "    open_area('a', 4, 4) add_place('a', 'home' .. session_data.runs) open_world()\n"
             "    WARN('game: explore open')\n"
             "end\n"
             "function explore.update(dt) exit() end\n"
             "function explore.close()\n"
             "    WARN('game: slots ' .. #get_saveslots())\n"
             "    session_data.runs = session_data.runs + 1\n"
             "    WARN('game: slot saved ' .. tostring(save_saveslot(1)))\n"
             "    area_save('a') world_save()\n"
             "end\n");
    dir.write("data.glob", data.finish());
    dir.write("music.glob", glob_bytes::archive().finish());
    fs::copy_file(fs::path(OSSAWAY_RUN_FOLDER) / "world.glob", dir.path() / "world.glob");
    fs::create_directories(dir.file("world/a"));
}

const std::string page_shown = "- main: showing serious error screen\n";
const std::string wait_page = "wait:- main: showing serious error screen";

// The sample from its title into the explore mode: a new game (Return) or the saved one
// continued (Tab); the title's own lines show when each key is taken.
std::vector<std::string> sample_into_explore(bool continued) {
    if (continued) return {"wait:- game: title open", "key:Tab"};
    return {"wait:- game: title open",  "key:Return", "wait:- game: story open", "key:Return",
            "wait:- game: story shown", "key:Return"};
}

struct failure_run {
    const char* name;
    bool sample;     // the sample, else the tiny game above
    bool continued;  // an earlier run saved the game, which this run continues
    bool damaged;    // world/gateways.dat's block in world.glob is damaged
};

void PrintTo(const failure_run& run, std::ostream* out) {
    *out << run.name;
}

class DataFailure : public testing::TestWithParam<failure_run> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }

    // The steps of one run of the game up to its end.
    static std::vector<std::string> steps(const failure_run& run, bool continued, bool damaged) {
        std::vector<std::string> all;
        if (run.sample) all = sample_into_explore(continued);
        if (damaged) {
            all.insert(all.end(), {wait_page, "key:Escape"});
        } else if (run.sample) {
            // Escape in play saves the game, and the sample ends a moment later.
            all.insert(all.end(), {"wait:- game: explore open", "key:Escape"});
        }
        return all;
    }

    temp_folder dir;
};

TEST_P(DataFailure, NothingIsSavedAfterTheFailureAndThePageSaysSo) {
    const failure_run& run = GetParam();
    if (run.sample)
        copy_sample_archives(dir);
    else
        write_tiny_game(dir);
    std::string output;
    if (run.continued) {
        ASSERT_EQ(drive(dir, steps(run, false, false), output), 0) << output;
        ASSERT_TRUE(fs::exists(dir.file("xdg/Ossaway/2002/savegame1.dat"))) << output;
    }
    const std::map<std::string, std::string> before = saved_files(dir);
    if (run.damaged) damage_block(dir.file("world.glob"), "world/gateways.dat");

    ASSERT_EQ(drive(dir, steps(run, run.continued, run.damaged), output), 0) << output;
    std::map<std::string, std::string> after = saved_files(dir);
    // A first start makes the per-user folder with its lock and the options before any data
    // is read: no save of the game.
    if (!run.continued) {
        for (const char* made : {"lock", "options.txt"})
            EXPECT_EQ(after.erase(std::string("xdg/Ossaway/2002/") + made), 1u) << made;
    }
    const std::string answer =
        run.sample ? "- game: Save failed: slot 1 was not saved" : "! game: slot saved false";
    const std::string refused =
        "! save refused: a game data file could not be read (unable to read/uncompress block "
        "for world/gateways.dat), so ";
    if (run.damaged) {
        EXPECT_THAT(output, HasSubstr(page_shown));
        EXPECT_THAT(output, HasSubstr(answer));
        EXPECT_THAT(output, HasSubstr(refused + "``savegame1.dat'' is not saved"));
        if (!run.sample) {
            EXPECT_THAT(output, HasSubstr(refused + "area ``a'' is not saved"));
            EXPECT_THAT(output, HasSubstr(refused +
                                          "the gateway graph ``world/gateways.dat'' is not saved"));
        }
        // Byte for byte what was there before the run, and nothing new.
        EXPECT_EQ(after, before) << output;
    } else {
        EXPECT_THAT(output, Not(HasSubstr(page_shown)));
        EXPECT_THAT(output, HasSubstr(run.sample ? "- game: Game saved in slot 1"
                                                 : "! game: slot saved true"));
        EXPECT_THAT(output, Not(HasSubstr("! save refused")));
        std::vector<std::string> saved = {"xdg/Ossaway/2002/savegame1.dat"};
        if (!run.sample) saved.insert(saved.end(), {"world/a/places.dat", "world/gateways.dat"});
        // Each run's slot and places differ from the last run's; the graph is the same.
        for (const std::string& file : saved) {
            ASSERT_TRUE(after.count(file)) << file << "\n" << output;
            EXPECT_TRUE(!before.count(file) || before.at(file) != after.at(file) ||
                        file == "world/gateways.dat")
                << file;
        }
    }
}

const failure_run failure_runs[] = {
    {"SampleNewGame", true, false, true},
    {"SampleContinued", true, true, true},
    {"TinyNewGame", false, false, true},
    {"TinyContinued", false, true, true},
    // The same games without the damage still save.
    {"SampleNewGameUndamaged", true, false, false},
    {"SampleContinuedUndamaged", true, true, false},
    {"TinyNewGameUndamaged", false, false, false},
    {"TinyContinuedUndamaged", false, true, false},
};

INSTANTIATE_TEST_SUITE_P(DataFailure, DataFailure, testing::ValuesIn(failure_runs),
                         [](const testing::TestParamInfo<failure_run>& info) {
                             return std::string(info.param.name);
                         });

// A recording played back where the meadow's places file fails to read: the playback's frames
// end with the failure, and nothing of the frames that never ran is read (no skipping ahead
// through the rest of the recording); the sample's closing save is refused like every save
// after a data failure, whatever the recorded run was told. A recording made with the same
// failure plays back with the answers its run had, its shut-down's included.
struct playback_run {
    const char* name;
    bool recorded_with_failure;
};

void PrintTo(const playback_run& run, std::ostream* out) {
    *out << run.name;
}

class PlaybackAfterDataFailure : public testing::TestWithParam<playback_run> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }
    temp_folder dir;
};

TEST_P(PlaybackAfterDataFailure, ReadsNoFrameThatNeverRanAndRefusesTheSave) {
    const char* const damaged_file = "world/meadow/places.dat";
    copy_sample_archives(dir);
    const bool with_failure = GetParam().recorded_with_failure;
    if (with_failure) damage_block(dir.file("world.glob"), damaged_file);
    // A new game that the player saves with Escape, or that ends on the damaged-data page.
    std::vector<std::string> recording = sample_into_explore(false);
    if (with_failure)
        recording.insert(recording.end(), {wait_page, "key:Escape"});
    else
        recording.insert(recording.end(), {"wait:- game: explore open", "key:Escape"});
    std::string recorded;
    ASSERT_EQ(drive(dir, recording, recorded, "-record replay.dat"), 0) << recorded;
    if (!with_failure) damage_block(dir.file("world.glob"), damaged_file);
    const std::map<std::string, std::string> before = saved_files(dir);

    std::string played;
    ASSERT_EQ(drive(dir, {wait_page, "key:Escape"}, played, "-playback replay.dat"), 0) << played;
    const size_t failure =
        played.find(std::string("& unable to read/uncompress block for ") + damaged_file);
    ASSERT_NE(failure, std::string::npos) << played;
    const std::string after_failure = played.substr(failure);
    EXPECT_THAT(after_failure, Not(HasSubstr("error in replay command stream"))) << played;
    EXPECT_THAT(after_failure, Not(HasSubstr("error in command stream"))) << played;
    EXPECT_THAT(after_failure,
                HasSubstr("! save refused: a game data file could not be read (unable to "
                          "read/uncompress block for " +
                          std::string(damaged_file) + "), so ``savegame1.dat'' is not saved"));
    EXPECT_THAT(after_failure, HasSubstr("- game: Save failed: slot 1 was not saved"));
    EXPECT_THAT(played, Not(HasSubstr("Game saved")));
    EXPECT_THAT(after_failure, HasSubstr(page_shown));
    if (with_failure) {
        EXPECT_EQ(game_lines(played), game_lines(recorded)) << played;
    }
    // A playback writes nothing.
    EXPECT_EQ(saved_files(dir), before);
    // The README and the guide say so.
    EXPECT_THAT(folded_readme(),
                HasSubstr("A data file that fails to read during a playback ends its frames, as "
                          "in a live game. When what the recording holds from there to its end "
                          "is only what a shut-down asks for (a run that met the same failure in "
                          "that frame, whether or not the frame asked for a reset), the shut-down "
                          "reads its answers on; when the recorded run went on to another frame, "
                          "the playback stops as after F12 and its shut-down reads nothing more "
                          "of the recording"));
    const std::string end = with_failure ? "| a data failure the recorded run met too |"
                                         : "| a data failure the recorded run did not meet |";
    EXPECT_THAT(readme_row_of("### How a playback ends", end),
                HasSubstr("\"! save refused: ...\""));
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("from the failure on `save_saveslot` answers false with the \"! save "
                          "refused\" line, even where the recorded run's save was written; a "
                          "recording whose run went on past that frame is then read no more, as "
                          "after F12"));
}

const playback_run playback_runs[] = {
    {"RecordedWithoutTheFailure", false},
    {"RecordedWithTheFailure", true},
};

INSTANTIATE_TEST_SUITE_P(DataFailure, PlaybackAfterDataFailure, testing::ValuesIn(playback_runs),
                         [](const testing::TestParamInfo<playback_run>& info) {
                             return std::string(info.param.name);
                         });

// A recording whose run met the same failure ended its frames where the playback does: its
// shut-down's answers are read as recorded (the slot list here), and its save is refused.
TEST(PlaybackAfterDataFailure, ARunThatMetTheSameFailureGetsItsShutDownsAnswers) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_tiny_game(dir);
    damage_block(dir.file("world.glob"), "world/gateways.dat");
    std::string recorded;
    ASSERT_EQ(drive(dir, {wait_page, "key:Escape"}, recorded, "-record replay.dat"), 0) << recorded;
    std::string played;
    ASSERT_EQ(drive(dir, {wait_page, "key:Escape"}, played, "-playback replay.dat"), 0) << played;
    EXPECT_THAT(played, HasSubstr("! game: slots 3\n"));
    EXPECT_THAT(played, HasSubstr("! game: slot saved false\n"));
    EXPECT_EQ(game_lines(played, "! game: "), game_lines(recorded, "! game: ")) << played;
    EXPECT_THAT(played, Not(HasSubstr("error in")));
}

// The sample's font picture damaged: the page cannot be drawn, so the game says so and ends
// without waiting; with another file damaged the page waits for its key, as the runs above.
TEST(DataFailurePage, WithItsFontDamagedTheGameEndsWithoutWaiting) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    copy_sample_archives(dir);
    damage_block(dir.file("data.glob"), "data/font/simple.png");
    std::string output;
    // No step: a page that waited would be ended by the driver's SIGTERM a minute later.
    ASSERT_EQ(drive(dir, {}, output), 0) << output;
    size_t at = 0;
    for (const std::string& line : std::vector<std::string>{
             "& unable to read/uncompress block for data/font/simple.png\n",
             "* font init fatal: couldn't load texture ``data/font/simple.png''\n",
             "! main: IO failure detected, showing IO failure message\n", page_shown,
             "* main: no font, cannot display message\n", "- main: exiting\n"}) {
        const size_t found = output.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << output;
        at = found + line.size();
    }
    EXPECT_THAT(output, Not(HasSubstr("got sdl quit command")));
}

}  // namespace
