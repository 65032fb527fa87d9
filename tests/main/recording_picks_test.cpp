// A recording of a game that picks through OpenGL's selection (the options' enhanced_flag_2) in
// its explore update, where the pick's hit counts stand at the top level of the recording:
// -dumpreplay lists them and goes on to the recording's end, and a playback whose script asks for
// something else before the pick skips through them to what it asked for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driven_game.h"
#include "support/temp_folder.h"

using testing::HasSubstr;
using testing::Not;

namespace {

// The explore mode's update with `third` in its third update and `fourth` in its fourth; it
// ends the game in its sixth.
std::string explore_script(const std::string& third, const std::string& fourth) {
    return "explore = {}\n"
           "function explore.init() end\n"
           "function explore.open()\n"
           "    open_world() open_area('a', 8, 8) set_cur_area('a')\n"
           "    add_sprite('a', 'stone', 4, 4, 0)\n"
           "end\n"
           "function explore.close() end\n"
           "local updates = 0\n"
           "function explore.update(dt)\n"
           "    updates = updates + 1\n"
           "    if updates == 3 then " +
           third +
           " end\n"
           "    if updates == 4 then " +
           fourth +
           " end\n"
           "    if updates == 6 then exit() end\n"
           "end\n";
}

const std::string pick = "WARN('game: picked [' .. tostring(pick_sprite()) .. ']')";
const std::string slots = "WARN('game: slots ' .. #get_saveslots())";

class RecordingWithPicks : public testing::Test {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        dir.write("game/ui_init.lua", "");
        dir.write("game/title_ui.lua",
                  "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                  "function title_ui.update(dt)\n"
                  "    if not started then started = true set_playmode('explore') end\n"
                  "end\n");
        dir.write("game/explore_ui.lua", "");
        dir.write("game/explore.lua", explore_script(pick, slots));
        dir.write("xdg/Ossaway/2002/options.txt", "enhanced_flag_2=1\n");
        ASSERT_EQ(drive(dir, {}, recorded, "-transparent -record rec.rpl"), 0) << recorded;
        ASSERT_THAT(recorded, HasSubstr("! game: picked ["));
    }

    temp_folder dir;
    std::string recorded;  // the recorded run's output
};

// The listing holds the pick's commands and what follows them, up to the recording's end, and
// the tool ends with status 0.
TEST_F(RecordingWithPicks, IsListedWhole) {
    std::string listing;
    ASSERT_EQ(drive(dir, {}, listing, "-transparent -dumpreplay rec.rpl 0 2000000000"), 0)
        << listing;
    EXPECT_THAT(listing, Not(HasSubstr("error in command stream, found 12")));
    const std::size_t picked = listing.rfind(",command (12)\n");
    ASSERT_NE(picked, std::string::npos) << listing;
    EXPECT_NE(listing.find(",get_saveslots\n", picked), std::string::npos) << listing;
    EXPECT_NE(listing.find(",next_frame\n", picked), std::string::npos) << listing;
    EXPECT_THAT(listing, HasSubstr("- control open: dump finished!"));
}

// The script changed since the recording: its third update asks for the slots before anything
// else, where the recording holds the pick. The skip ahead takes the pick's commands and reaches
// the slots, recorded in the fourth update, and the game gets the recorded answer.
TEST_F(RecordingWithPicks, IsSkippedThroughByAPlaybackOutOfStep) {
    const std::vector<std::string> recorded_slots = game_lines(recorded, "! game: slots");
    ASSERT_EQ(recorded_slots.size(), 1u) << recorded;
    dir.write("game/explore.lua", explore_script(slots, ""));
    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    EXPECT_THAT(played, HasSubstr("- --- found command (12), expected get_saveslots"));
    EXPECT_THAT(played, Not(HasSubstr("error in command stream, found 12")));
    EXPECT_EQ(game_lines(played, "! game: slots"), recorded_slots) << played;
}

}  // namespace
