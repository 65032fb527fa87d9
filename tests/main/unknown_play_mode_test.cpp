// A script that switches to a word no mode answers to closes the current mode at once and leaves
// none: no update comes after the close, the frames go on without a mode, and the close box and
// SIGTERM still end the game. A recording of such a run plays back the same way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driven_game.h"
#include "support/temp_folder.h"

namespace {

using testing::HasSubstr;

// The title says when it opens, closes and updates, and switches to "nonsense" in its third
// update.
void write_switching_game(const temp_folder& dir) {
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {}\n"
              "function title_ui.open() WARN('game: title open') end\n"
              "function title_ui.close() WARN('game: title close') end\n"
              "local update = 0\n"
              "function title_ui.update(dt)\n"
              "    update = update + 1\n"
              "    WARN('game: title update ' .. update)\n"
              "    if update == 3 then\n"
              "        WARN('game: switching')\n"
              "        set_playmode('nonsense')\n"
              "        WARN('game: switched')\n"
              "    end\n"
              "end\n");
    // Waits until the recording, written out at each frame's end, has grown twice since the
    // switch: the switch's frame has ended, and a whole frame without a mode after it.
    dir.write("frames.sh",
              "last=$(stat -c %s replay.rpl) grown=0\n"
              "while [ $grown -lt 2 ]; do\n"
              "    kill -0 \"$1\" || exit 1\n"
              "    now=$(stat -c %s replay.rpl)\n"
              "    [ \"$now\" != \"$last\" ] && { last=$now; grown=$((grown + 1)); }\n"
              "    sleep 0.01\n"
              "done\n");
}

// The switch closed the title inside the call, no update came after it, and the quit ended the
// game as it does in play: in the trace log of the run in `dir`.
void expect_closed_without_updates_then_quit(const temp_folder& dir) {
    const std::string output = game_trace(dir);
    const std::string switched =
        "! game: switching\n"
        "* script set playmode fatal: unknown play mode ``nonsense'', which selects none: until a "
        "mode is set, no mode is updated, drawn or given input, and only a quit is taken\n"
        "! game: title close\n"
        "! game: switched\n";
    const size_t at = output.find(switched);
    ASSERT_NE(at, std::string::npos) << output;
    EXPECT_EQ(output.find("! game: title update", at), std::string::npos) << output;
    EXPECT_NE(output.find("- main: got sdl quit command, exiting...\n", at), std::string::npos)
        << output;
    EXPECT_THAT(output, HasSubstr("- main: exiting\n"));
}

class UnknownPlayMode : public testing::TestWithParam<std::string> {};

TEST_P(UnknownPlayMode, ClosesTheModeAndTheGameStillEnds) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_switching_game(dir);
    std::string recorded;
    ASSERT_EQ(drive(dir, {"wait:! game: switched", "pid:sh frames.sh", GetParam()}, recorded,
                    "-transparent -record replay.rpl"),
              0)
        << recorded;
    ASSERT_NO_FATAL_FAILURE(expect_closed_without_updates_then_quit(dir));
    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback replay.rpl"), 0) << played;
    ASSERT_NO_FATAL_FAILURE(expect_closed_without_updates_then_quit(dir));
}

INSTANTIATE_TEST_SUITE_P(UnknownPlayMode, UnknownPlayMode,
                         testing::Values(close_box, "signal:TERM"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param == close_box ? std::string("CloseBox")
                                                            : std::string("Term");
                         });

}  // namespace
