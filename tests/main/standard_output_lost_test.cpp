// The game's output piped into a reader that stops reading part-way (a pager the player quits,
// `| head`, a launcher whose log window closes): the game plays on and ends as it would have,
// its closing save, its recording and its status included, and trace.txt, where the log goes
// on, says once that standard output was lost. The sample writes its own lines to standard
// output only, so after the reader has gone the driver waits for nothing more and the checks
// read trace.txt, the slot and the recording's playback. Each run waits for the game's own
// lines, never for a time.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

struct lost_output_run {
    const char* name;
    bool recorded;    // with -record replay.dat
    const char* end;  // the step that ends the game: the sample's Escape, or a quit
};

void PrintTo(const lost_output_run& run, std::ostream* out) {
    *out << run.name;
}

class StandardOutputLost : public testing::TestWithParam<lost_output_run> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        copy_sample_archives(dir);
    }
    temp_folder dir;
};

const std::string slot_file = "xdg/Ossaway/2002/savegame1.dat";
// The reader stops in the middle of a walk, lets go of the pipe and says so; the walk ends
// after that, and then the game.
const std::string reader = "sed -u \"/- game: walk RIGHT from/q\"; exec 0<&-; echo reader gone";
const std::string note =
    "! log: standard output could not take a line (Broken pipe), lines go to the trace log only";

TEST_P(StandardOutputLost, TheGamePlaysOnSavesAndEndsAndTheTraceLogSaysSoOnce) {
    const lost_output_run& run = GetParam();
    const std::vector<std::string> steps =
        into_explore({"down:Right", "wait:reader gone", "up:Right", run.end});
    std::string output;
    const int status =
        drive(dir, steps, output, run.recorded ? "-record replay.dat" : "", "", reader);
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    ASSERT_EQ(status, 0) << output << trace;
    const std::vector<std::string> lines = split_lines(trace);
    // The loss is said once. The log's writer meets the lost reader on a thread of its own, so
    // the note may come before or after the lines the game logged meanwhile, the closing save's
    // included: what holds is that the save is made, whole, and the game ends.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1) << trace;
    EXPECT_THAT(trace, HasSubstr("- playcontroller live save saveslot: saving session to "
                                 "``savegame1.dat''\n"));
    EXPECT_THAT(trace, Not(HasSubstr("fatal")));
    EXPECT_THAT(trace, HasSubstr("- main: exiting\n"));
    EXPECT_TRUE(std::filesystem::exists(dir.file(slot_file)));
    if (!run.recorded) return;

    // Whole and compressed: gzip's magic bytes, and a playback, whose output is read to its
    // end, that goes on from where the reader stopped through the end of the walk to the save.
    EXPECT_EQ(dir.read("replay.dat").substr(0, 2), "\x1f\x8b");
    std::filesystem::remove(dir.file(slot_file));
    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-playback replay.dat"), 0) << played;
    EXPECT_THAT(played, Not(HasSubstr("error in")));
    const std::vector<std::string> seen = game_lines(output);
    const std::vector<std::string> replayed = game_lines(played);
    ASSERT_GE(replayed.size(), seen.size());
    EXPECT_EQ(std::vector<std::string>(replayed.begin(), replayed.begin() + seen.size()), seen);
    EXPECT_THAT(played, HasSubstr("- game: stop RIGHT at"));
    EXPECT_THAT(played, HasSubstr("- game: Game saved in slot 1"));
}

const lost_output_run lost_output_runs[] = {
    {"LiveEscape", false, "key:Escape"},
    {"LiveQuit", false, "signal:TERM"},
    {"RecordedEscape", true, "key:Escape"},
    {"RecordedQuit", true, "signal:TERM"},
};

INSTANTIATE_TEST_SUITE_P(StandardOutputLost, StandardOutputLost,
                         testing::ValuesIn(lost_output_runs),
                         [](const testing::TestParamInfo<lost_output_run>& info) {
                             return std::string(info.param.name);
                         });

TEST(StandardOutputLost, TheReadmeSaysSo) {
    EXPECT_THAT(folded_readme(),
                HasSubstr("A standard output that can no longer be written does not end the "
                          "game: when the game's output is piped into a program that stops "
                          "reading (a pager the player quits, `| head`, a launcher whose log "
                          "window closes), the log goes on in `trace.txt` alone, which says so "
                          "once (\"" +
                          note +
                          "\"), and the game plays on, saves, records and ends with its own "
                          "status as it would have."));
}

// A script's own write to a standard output whose reader has gone fails as the guide says,
// without ending the game: here the game writes a line each update until a write fails, and
// says in the trace log what it answered.
TEST(StandardOutputLost, AScriptsOwnWriteFailsInsteadOfEndingTheGame) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
              "local written = 0\n"
              "function title_ui.update(dt)\n"
              "    if ended then return end\n"
              "    written = written + 1\n"
              "    local ok, why = io.write('- game: line ' .. written .. '\\n')\n"
              "    if not ok or written > 100000 then\n"
              "        ended = true\n"
              "        WARN('game: write ' .. tostring(ok) .. ' ' .. tostring(why))\n"
              "        exit()\n"
              "    end\n"
              "end\n");
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-transparent", "", "head -n 1"), 0) << output;
    EXPECT_THAT(dir.read("xdg/Ossaway/2002/trace.txt"),
                HasSubstr("! game: write nil Broken pipe\n"));
    EXPECT_THAT(folded_section("## The log"),
                HasSubstr("the write fails instead of ending the game (`io.write` returns nil and "
                          "\"Broken pipe\")"));
}

}  // namespace
