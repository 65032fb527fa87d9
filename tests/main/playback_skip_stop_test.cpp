// A playback that falls out of step skips through the recorded frames, each with its wait,
// inside one frame of the game: F12 and a quit stop it there, not at the recording's end. The
// recording is built here, start-up and thousands of frames without events, for a game whose
// first frame asks for the save slots, which the recording does not hold there. Each run waits
// for the game's own lines, never for a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driven_game.h"
#include "guide_text.h"
#include "shell/playcontroller_replay_types.h"
#include "support/glob_bytes.h"
#include "support/replay_stream.h"
#include "support/temp_folder.h"

using testing::HasSubstr;

namespace {

using namespace playcontroller_replay_types;

// Ten minutes of skipping at the playback's pace, which waits 20 ms less the time since the
// last frame: longer than the driver waits for any game's end, so only a stop ends the skip
// before the recording's end, however slowly the machine runs the test's steps.
constexpr int recorded_frames = 30000;

// The start-up, a first frame without events, then the frames; the recording just ends.
std::string skipped_recording() {
    stream_builder stream = first_frame();
    stream.i(0);
    for (int frame = 1; frame < recorded_frames; ++frame)
        stream.i(ct_next_frame).d(0.02).i(ct_poll_event).i(0);
    return stream.bytes();
}

void write_game(const temp_folder& dir) {
    glob_bytes::archive data;
    data.add("game/ui_init.lua", "");
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
             "function title_ui.update(dt)\n"
             "    if asked then return end\n"
             "    asked = true\n"
             "    WARN('game: slots ' .. #get_saveslots())\n"
             "end\n");
    data.add("game/explore.lua",
             "explore = {} function explore.init() end function explore.open() end\n"
             "function explore.close() end function explore.update(dt) end\n");
    write_data_only_game(dir, data);
    dir.write("replay.rpl", skipped_recording());
}

const std::string skip_started = "- --- found poll_event, expected get_saveslots";
const std::string skip_line = "- --- found ";
const std::string stopped_in_skip =
    "- playcontroller playback check next command: stopped during the skip ahead; the rest of "
    "the frame reads nothing more of the recording\n";
const std::string quit_line = "- main: got sdl quit command, stopping the playback\n";
// Where the skip reaches the recording's end.
const std::string recording_end =
    "! playcontroller playback skip command fatal: error in command stream, found 0";

const std::string faster = "- playback time factor: 0.666667";

struct skip_stop {
    const char* name;
    std::vector<std::string> steps;  // after the skip started
    bool quit;                       // a quit event, said on its own line
    std::string said_before_stop;    // a line that the skip's keys gave before the stop
};

void PrintTo(const skip_stop& stop, std::ostream* out) {
    *out << stop.name;
}

const skip_stop skip_stops[] = {
    {"Term", {"signal:TERM"}, true, quit_line},
    {"Hup", {"signal:HUP"}, true, quit_line},
    {"F12", {"key:F12"}, false, ""},
    // The other playback keys work during the skip too: Down speeds the playback up at once.
    {"DownThenF12", {"key:Down", "wait:" + faster, "key:F12"}, false, faster},
};

class PlaybackSkipStop : public testing::TestWithParam<skip_stop> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        write_game(dir);
    }
    temp_folder dir;
};

// The output from the last skipped command on: a failure need not show the thousands before.
std::string after_the_skip(const std::string& output) {
    const size_t last = output.rfind(skip_line);
    return last == std::string::npos ? output : output.substr(last);
}

// The stop ends the skip at once: the recording's end is never reached, the frame's slot list
// is the stopped playback's empty one, and the game ends with status 0.
TEST_P(PlaybackSkipStop, EndsTheSkipAtOnce) {
    const skip_stop& stop = GetParam();
    std::string output;
    std::vector<std::string> steps = {"wait:" + skip_started};
    steps.insert(steps.end(), stop.steps.begin(), stop.steps.end());
    ASSERT_EQ(drive(dir, steps, output, "-playback replay.rpl"), 0) << after_the_skip(output);
    output = game_trace(dir);
    const std::string shown = after_the_skip(output);
    EXPECT_EQ(output.find(recording_end), std::string::npos) << shown;
    const size_t stopped = output.find(stopped_in_skip);
    ASSERT_NE(stopped, std::string::npos) << shown;
    EXPECT_NE(output.find("! game: slots 0\n", stopped), std::string::npos) << shown;
    EXPECT_EQ(output.find(quit_line) != std::string::npos, stop.quit) << shown;
    if (!stop.said_before_stop.empty()) {
        EXPECT_LT(output.find(stop.said_before_stop), stopped) << shown;
    }
    EXPECT_NE(output.find("- main: exiting"), std::string::npos) << shown;
}

INSTANTIATE_TEST_SUITE_P(PlaybackSkipStop, PlaybackSkipStop, testing::ValuesIn(skip_stops),
                         [](const testing::TestParamInfo<skip_stop>& info) {
                             return std::string(info.param.name);
                         });

// The README and the guide say that a stop works during a skip too.
TEST(PlaybackSkipStopDocs, SayThatAStopEndsASkip) {
    EXPECT_THAT(folded_readme(),
                HasSubstr("A stop works during a skip ahead too: the skip runs through the "
                          "recorded frames, each with its wait, inside one frame of the game, and "
                          "F12 or a quit ends it after the recorded frame it came in, not at the "
                          "recording's end, with \"" +
                          stopped_in_skip.substr(0, stopped_in_skip.size() - 1) +
                          "\"; Up, Down and F11 act during a skip as well"));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A playback holds the per-user folder too, and closes the same way (F12 "
                          "as well): it stops at once, during a skip ahead through its recorded "
                          "frames too, reads nothing more of its recording"));
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("A stop works while the playback skips ahead too (changed scripts or "
                          "data that ask for something the recording does not hold there make it "
                          "skip through the recorded frames inside one frame of the game): F12 or "
                          "a quit ends the skip after the recorded frame it came in, not at the "
                          "recording's end."));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| F12 |"),
                HasSubstr("or in a skip ahead after the recorded frame it came in"));
    EXPECT_THAT(readme_row_of("### How a playback ends",
                              "| a quit (the close box, SIGTERM, "
                              "SIGINT, SIGHUP) |"),
                HasSubstr("\"- main: got sdl quit command, stopping the playback\""));
}

}  // namespace
