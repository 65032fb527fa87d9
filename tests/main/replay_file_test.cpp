// The recording's file as the real game writes and opens it: a run killed while recording
// leaves every whole frame up to the kill, and a recording the game cannot open or read is
// named by the system's reason.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// The last "update N" line of a run's output; 0 when there is none.
int last_update(const std::string& output) {
    static const std::regex update("! game: update ([0-9]+)");
    int last = 0;
    for (const std::string& line : split_lines(output)) {
        std::smatch found;
        if (std::regex_match(line, found, update)) last = std::stoi(found[1]);
    }
    return last;
}

struct killed_run {
    const char* name;
    bool stuck_in_first_update;  // the game's first update never ends
    int killed_after;            // the update whose line the kill waits for
    const char* playback_end;    // the lines the playback ends with
};

void PrintTo(const killed_run& run, std::ostream* out) {
    *out << run.name;
}

class RecordingOfAKilledRun : public testing::TestWithParam<killed_run> {};

// A crash's recording is the one most needed. A run killed in its title, whose updates each
// say their number, leaves every whole frame up to the kill: its playback runs the updates of
// all but the frame the kill came in (a frame runs at most three), and ends at that frame's
// start. A run killed in its first frame leaves start-up's answers and no frame, so its
// playback ends before its first frame.
TEST_P(RecordingOfAKilledRun, HoldsTheFramesUpToTheKillAndPlaysToAFramesStart) {
    if (!can_drive()) GTEST_SKIP() << "xdotool, Xvfb and flock are needed to drive the game";
    const killed_run& run = GetParam();
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    dir.write(
        "game/title_ui.lua",
        std::string("title_ui = {} function title_ui.open() end function title_ui.close() end\n"
                    "local updates = 0\n"
                    "function title_ui.update(dt)\n"
                    "    updates = updates + 1\n"
                    "    WARN('game: update ' .. updates)\n") +
            (run.stuck_in_first_update
                 ? "    local start = os.time() while os.time() < start + 60 do end\n"
                 : "") +
            "end\n");
    std::string recorded;
    ASSERT_EQ(drive(dir, {"wait:! game: update " + std::to_string(run.killed_after), "signal:KILL"},
                    recorded, "-transparent -record rec.rpl"),
              128 + SIGKILL)
        << recorded;
    const int recorded_updates = last_update(recorded);

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    EXPECT_THAT(played, HasSubstr(run.playback_end)) << played;
    const int played_updates = last_update(played);
    // The frame that meets the recording's end still runs, with a frame time of 0: one update.
    EXPECT_LE(played_updates, recorded_updates + 1);
    EXPECT_GE(played_updates, run.stuck_in_first_update ? 0 : recorded_updates - 3) << played;
    EXPECT_THAT(folded_readme(),
                HasSubstr("A recording is written out at the end of each frame, so a killed "
                          "run's recording (a crash's too) holds every whole frame up to the "
                          "kill, and its playback ends at the start of the frame the kill came "
                          "in: \"expected next_frame\""));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a cut recording"),
                HasSubstr("\"- --- found command (0), expected COMMAND\", \"! playcontroller "
                          "playback skip command fatal: error in command stream, found 0\""));
}

const killed_run killed_runs[] = {
    {"AFewSecondsIntoItsTitle", false, 200,
     "- --- found command (0), expected next_frame\n"
     "! playcontroller playback skip command fatal: error in command stream, found 0\n"},
    {"InItsFirstFrame", true, 1,
     "- playcontroller playback: the recording holds no frame, so the playback ends before its "
     "first frame\n"},
};

INSTANTIATE_TEST_SUITE_P(RecordingOfAKilledRun, RecordingOfAKilledRun,
                         testing::ValuesIn(killed_runs),
                         [](const testing::TestParamInfo<killed_run>& info) {
                             return std::string(info.param.name);
                         });

// A recording the game cannot open or read, and the one line that names why.
struct unreadable_recording {
    const char* name;
    void (*make)(const temp_folder& dir);  // makes rec.rpl, or leaves it out
    const char* line;
};

void PrintTo(const unreadable_recording& recording, std::ostream* out) {
    *out << recording.name;
}

const unreadable_recording unreadable_recordings[] = {
    {"WithoutReadPermission",
     [](const temp_folder& dir) {
         dir.write("rec.rpl", std::string("\xd2\x07\0\0", 4));
         fs::permissions(dir.file("rec.rpl"), fs::perms::none);
     },
     "* playcontroller playback init fatal: couldn't read replay rec.rpl: Permission denied"},
    {"AFolder", [](const temp_folder& dir) { fs::create_directory(dir.file("rec.rpl")); },
     "* playcontroller playback init fatal: couldn't read replay rec.rpl: Is a directory"},
    {"NoFile", [](const temp_folder&) {},
     "* playcontroller playback init fatal: no replay file rec.rpl"},
    // Opening a pipe would wait for a writer; a device would unpack without end.
    {"ANamedPipe",
     [](const temp_folder& dir) { ASSERT_EQ(mkfifo(dir.file("rec.rpl").c_str(), 0600), 0); },
     "* playcontroller playback init fatal: replay rec.rpl is not a regular file"},
    {"ADevice",
     [](const temp_folder& dir) { fs::create_symlink("/dev/zero", dir.file("rec.rpl")); },
     "* playcontroller playback init fatal: replay rec.rpl is not a regular file"},
};

class UnreadableRecording : public testing::TestWithParam<unreadable_recording> {};

// The game runs unable to read what the file's mode forbids, as a player's would.
TEST_P(UnreadableRecording, IsNamedByItsCauseInOneLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool, Xvfb and flock are needed to drive the game";
    const unreadable_recording& recording = GetParam();
    temp_folder dir;
    copy_sample_archives(dir);
    recording.make(dir);
    const fs::file_type standing = fs::symlink_status(dir.file("rec.rpl")).type();
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-playback rec.rpl", as_a_player()), 255) << output;
    std::vector<std::string> init_lines;
    for (const std::string& line : split_lines(output))
        if (line.rfind("* playcontroller playback init", 0) == 0) init_lines.push_back(line);
    EXPECT_EQ(init_lines, std::vector<std::string>{recording.line});
    EXPECT_FALSE(fs::exists(dir.file("rec.rpl.raw")));
    // Whatever stands at the name is left there.
    EXPECT_EQ(fs::symlink_status(dir.file("rec.rpl")).type(), standing);
    std::string documented = recording.line;
    documented.replace(documented.find("rec.rpl"), 7, "<file>");
    EXPECT_THAT(folded_readme(), HasSubstr("\"" + documented + "\""));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A recording the game cannot open or read is named by the system's "
                          "reason in one line, before \"* control open fatal: could not "
                          "initialize playback controller\", and the game ends with status 255"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a recording it cannot read |"),
                HasSubstr("status 255 | the \"*\" line naming why (two for an empty one, below), "
                          "then \"* control open fatal: could not initialize playback "
                          "controller\""));
}

INSTANTIATE_TEST_SUITE_P(UnreadableRecording, UnreadableRecording,
                         testing::ValuesIn(unreadable_recordings),
                         [](const testing::TestParamInfo<unreadable_recording>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
