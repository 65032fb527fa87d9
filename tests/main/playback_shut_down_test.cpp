// What a playback's shut-down reads of its recording. A recording holds a shut-down's answers
// last, so they are given when the recorded run ended where the playback does: after a game
// data file failed to read in the same frame (whether or not that frame asked for a reset),
// and up to where a recording was cut. A recording whose run went on past the frame of a
// failure is read no more, and no slot call reads past a recording's end. Each run waits for
// the game's own lines, never for a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "support/glob_bytes.h"
#include "support/playback_slot_lines.h"
#include "support/replay_stream.h"
#include "support/temp_folder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

const std::string wait_page = "wait:- main: showing serious error screen";

// The archives of a game with no world and no music whose serious-error pages can be drawn.
void write_game(const temp_folder& dir, glob_bytes::archive& data) {
    add_page_font(data);
    write_data_only_game(dir, data);
}

// Saves slots 1 to 3, each marked with its number, and ends.
void write_slot_setup_game(const temp_folder& dir) {
    glob_bytes::archive data;
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
             "function title_ui.update(dt)\n"
             "    if saved then return end\n"
             "    saved = true\n"
             "    for slot = 1, 3 do\n"
             "        session_data = {mark = 'mark_good' .. slot}\n"
             "        WARN('game: saved ' .. tostring(save_saveslot(slot)))\n"
             "    end\n"
             "    exit()\n"
             "end\n");
    write_game(dir, data);
}

// A game whose title lists the slots as it opens, as a title that shows them does, and goes
// on to the explore mode. Its first update there includes the script "late" (whose block is
// damaged when `damaged`), after asking for a reset when `with_reset`; its fourth update, in a
// later frame (a frame runs at most three), ends the game. Closing the explore mode at shut-down it
// lists the slots, saves slot 1, deletes slot 2 and loads slot 3.
void write_slot_game(const temp_folder& dir, bool with_reset, bool damaged) {
    glob_bytes::archive data;
    data.add("game/session_data_newgame.lua", "session_data = {mark = 'new'}\n");
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.close() end\n"
             "function title_ui.open() WARN('game: title slots ' .. #get_saveslots()) end\n"
             "function title_ui.update(dt) set_playmode('explore') end\n");
    data.add("game/explore.lua",
             std::string("explore = {} function explore.init() end\n"
                         "function explore.open() WARN('game: explore open') end\n"
                         "updates = 0\n"
                         "function explore.update(dt)\n"
                         "    updates = updates + 1\n"
                         "    if updates >= 4 then exit() end\n"
                         "    if updates > 1 then return end\n") +
                 (with_reset ? "    reset_game()\n" : "") +
                 "    include('late')\n"
                 "end\n"
                 "function explore.close()\n"
                 "    WARN('game: slots ' .. #get_saveslots())\n"
                 "    WARN('game: slot 1 saved ' .. tostring(save_saveslot(1)))\n"
                 "    del_saveslot(2)\n"
                 "    load_saveslot(3)\n"
                 "    WARN('game: mark ' .. tostring(session_data and session_data.mark))\n"
                 "end\n");
    data.add("game/late.lua", "late = true\n");
    if (damaged) data.entries.back().checksum += 1;
    write_game(dir, data);
}

class PlaybackShutDown : public testing::Test {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        write_slot_setup_game(dir);
        std::string output;
        ASSERT_EQ(drive(dir, {}, output), 0) << output;
        ASSERT_EQ(game_lines(output, "! game: "), std::vector<std::string>(3, "! game: saved true"))
            << output;
    }

    temp_folder dir;
};

struct failure_frame {
    const char* name;
    bool with_reset;             // the frame of the failure asked for a reset
    bool recorded_with_failure;  // the recorded run met the same failure
};

void PrintTo(const failure_frame& run, std::ostream* out) {
    *out << run.name;
}

class ShutDownAfterDataFailure : public PlaybackShutDown,
                                 public testing::WithParamInterface<failure_frame> {};

// Played with the damage, a recording of a run that met the same failure gives its shut-down's
// recorded slot list and load; one whose run went on is read no more after the frame of the
// failure. Every save and deletion after the failure is refused either way.
TEST_P(ShutDownAfterDataFailure, GivesTheRecordedAnswersOnlyWhereTheRecordedRunEnded) {
    const failure_frame& run = GetParam();
    write_slot_game(dir, run.with_reset, run.recorded_with_failure);
    std::string recorded;
    const std::vector<std::string> recording_steps =
        run.recorded_with_failure ? std::vector<std::string>{wait_page, "key:Escape"}
                                  : std::vector<std::string>{};
    ASSERT_EQ(drive(dir, recording_steps, recorded, "-record replay.dat"), 0) << recorded;
    ASSERT_THAT(recorded, HasSubstr("! game: slots 3\n"));
    ASSERT_THAT(recorded, HasSubstr("! game: mark mark_good3\n"));

    write_slot_game(dir, run.with_reset, true);
    std::string played;
    ASSERT_EQ(drive(dir, {wait_page, "key:Escape"}, played, "-playback replay.dat"), 0) << played;
    const size_t failure = played.find("& unable to read/uncompress block for game/late.lua");
    ASSERT_NE(failure, std::string::npos) << played;
    const std::string after_failure = played.substr(failure);
    EXPECT_THAT(after_failure, Not(HasSubstr("error in"))) << played;
    EXPECT_THAT(after_failure, HasSubstr("! game: slot 1 saved false\n")) << played;
    for (const char* refused :
         {"``savegame1.dat'' is not saved", "``savegame2.dat'' is not deleted"})
        EXPECT_THAT(after_failure, HasSubstr(std::string("), so ") + refused)) << played;
    if (run.recorded_with_failure) {
        EXPECT_THAT(after_failure, HasSubstr("! game: slots 3\n"));
        EXPECT_THAT(after_failure, HasSubstr("! game: mark mark_good3\n"));
        EXPECT_EQ(game_lines(played, "! game: "), game_lines(recorded, "! game: "));
    } else {
        EXPECT_THAT(after_failure, HasSubstr("! game: slots 0\n"));
        EXPECT_THAT(after_failure,
                    HasSubstr("- playcontroller playback load saveslot: the playback "
                              "has ended, saveslot 2 is not loaded\n"
                              "! game: mark nil\n"));
    }
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("A recording whose run met the same failure in that frame, whether or "
                          "not the frame called `reset_game`, gives the shut-down its recorded "
                          "answers (`get_saveslots`, `load_saveslot`)"));
    EXPECT_THAT(
        readme_row_of("### How a playback ends", "| a data failure the recorded run met too |"),
        HasSubstr("the shut-down gets its recorded answers"));
    EXPECT_THAT(readme_row_of("### How a playback ends",
                              "| a data failure the recorded run did not meet |"),
                HasSubstr("stops as after F12"));
}

const failure_frame failure_frames[] = {
    {"PlainFrameRecordedWithTheFailure", false, true},
    {"PlainFrameRecordedWithoutIt", false, false},
    {"ResetFrameRecordedWithTheFailure", true, true},
    {"ResetFrameRecordedWithoutIt", true, false},
};

INSTANTIATE_TEST_SUITE_P(PlaybackShutDown, ShutDownAfterDataFailure,
                         testing::ValuesIn(failure_frames),
                         [](const testing::TestParamInfo<failure_frame>& info) {
                             return std::string(info.param.name);
                         });

// The offset of the last command of this name in the recording, as -dumpreplay lists it.
long last_offset_of(const temp_folder& dir, const std::string& replay, const std::string& name) {
    std::string listing;
    if (drive(dir, {}, listing, "-dumpreplay " + replay + " 0 2000000000") != 0) return -1;
    long last = -1;
    const std::regex command("([0-9]+)," + name);
    std::smatch found;
    for (const std::string& line : split_lines(listing))
        if (std::regex_match(line, found, command)) last = std::stol(found[1].str());
    return last;
}

struct cut_recording {
    const char* name;
    const char* cut_before;  // the shut-down's command the recording is cut right before
    int recorded;            // of the save, deletion and load, in this order, those it holds
    int into = 0;            // bytes of that command left before the cut: its code, part of
                             // its slot number
};

void PrintTo(const cut_recording& cut, std::ostream* out) {
    *out << cut.name;
}

class ShutDownOfACutRecording : public PlaybackShutDown,
                                public testing::WithParamInterface<cut_recording> {};

// A whole recording cut inside its shut-down, as a kill or a full disk leaves it, before a
// command or inside it: the slot calls it holds whole are answered as recorded, and the first
// one past the cut and every one after it says that the playback has ended, without reading
// past the recording's end.
TEST_P(ShutDownOfACutRecording, SaysWhereThePlaybackHasEnded) {
    const cut_recording& cut = GetParam();
    write_slot_game(dir, false, false);
    std::string recorded;
    ASSERT_EQ(drive(dir, {}, recorded, "-record replay.dat"), 0) << recorded;
    const std::string stream = unpacked(dir.file("replay.dat"));
    const long at = last_offset_of(dir, "replay.dat", cut.cut_before);
    ASSERT_GT(at, 4) << cut.cut_before;
    dir.write("cut.dat", stream.substr(0, static_cast<size_t>(at + cut.into)));

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-playback cut.dat"), 0) << played;
    EXPECT_THAT(played, Not(HasSubstr("error in"))) << played;
    EXPECT_EQ(playback_slot_lines_of(split_lines(played)),
              playback_slot_lines({{"save", 0}, {"del", 1}, {"load", 2}}, cut.recorded))
        << played;
    EXPECT_THAT(played, HasSubstr(cut.recorded > 0 ? "! game: slot 1 saved true\n"
                                                   : "! game: slot 1 saved false\n"));
    // A load past the cut leaves session_data as it was.
    EXPECT_THAT(played,
                HasSubstr(cut.recorded > 2 ? "! game: mark mark_good3\n" : "! game: mark nil\n"));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A recording cut inside its shut-down (a full disk) gives the "
                          "shut-down's recorded answers up to the cut, and "
                          "every slot call past the cut is one that meets the recording's end, "
                          "with the line of a stopped playback below"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a cut recording"),
                HasSubstr("\"- playcontroller playback save saveslot: the playback has ended, "
                          "saveslot N is not saved\""));
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("and so does a slot call past the end of a recording cut short inside "
                          "its shut-down (a full disk)"));
}

const cut_recording cut_recordings[] = {
    {"BeforeItsSave", "save_saveslot_answered", 0},
    {"BeforeItsDeletion", "del_saveslot", 1},
    {"BeforeItsLoad", "load_saveslot", 2},
    // A command cut inside is where the recording ends, as one cut before it.
    {"InsideItsSave", "save_saveslot_answered", 0, 6},
    {"InsideItsDeletion", "del_saveslot", 1, 6},
    {"InsideItsLoad", "load_saveslot", 2, 6},
};

INSTANTIATE_TEST_SUITE_P(PlaybackShutDown, ShutDownOfACutRecording,
                         testing::ValuesIn(cut_recordings),
                         [](const testing::TestParamInfo<cut_recording>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
