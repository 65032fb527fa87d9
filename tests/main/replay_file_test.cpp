// The recording's file as the real game writes and opens it: a run killed while recording
// leaves every whole frame up to the kill, and a recording the game cannot open or read is
// named by the system's reason.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// How long the recorded run goes on after its title opened, until it is killed.
constexpr double seconds_to_kill = 3.0;

// The frame times the uncompressed recording `name` holds, in order: the double after each
// next_frame command that `-dumpreplay` lists by its offset. A time the file cuts is no frame.
std::vector<double> recorded_frame_times(const temp_folder& dir, const std::string& name) {
    std::string dumped;
    EXPECT_EQ(drive(dir, {}, dumped, "-dumpreplay " + name + " 0 1000000000"), 0) << dumped;
    const std::string bytes = dir.read(name);
    static const std::regex frame("([0-9]+),next_frame");
    std::vector<double> times;
    for (const std::string& line : split_lines(dumped)) {
        std::smatch found;
        if (!std::regex_match(line, found, frame)) continue;
        const size_t at = std::stoull(found[1]) + 4;
        if (at + 8 > bytes.size()) break;
        std::uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = bits << 8 | static_cast<unsigned char>(bytes[at + i]);
        double seconds = 0;
        std::memcpy(&seconds, &bits, sizeof seconds);
        times.push_back(seconds);
    }
    return times;
}

// A crash's recording is the one most needed: the sample's run, killed a few seconds into
// its title, leaves the frames up to the kill, and a playback of them ends at the start of
// the frame the kill came in. (The few seconds are the run's length, not a wait for it.)
TEST(RecordingOfAKilledRun, HoldsTheFramesUpToTheKillAndPlaysToAFramesStart) {
    if (!can_drive()) GTEST_SKIP() << "xdotool, Xvfb and flock are needed to drive the game";
    temp_folder dir;
    copy_sample_archives(dir);
    std::string recorded;
    ASSERT_EQ(drive(dir,
                    {"wait:- game: title open", "sleep:" + std::to_string(seconds_to_kill),
                     "signal:KILL"},
                    recorded, "-record rec.rpl"),
              128 + SIGKILL)
        << recorded;

    const std::vector<double> frames = recorded_frame_times(dir, "rec.rpl");
    ASSERT_FALSE(frames.empty()) << "size " << fs::file_size(dir.file("rec.rpl"));
    double sum = 0;
    double longest = 0;
    for (const double seconds : frames) {
        sum += seconds;
        longest = std::max(longest, seconds);
    }
    // The times run from the clock's start, before the title opened, to the last whole
    // frame's start: missing are that frame and the one the kill cut, each about as long as
    // the longest recorded (with a tenth of a second for one slower than any).
    EXPECT_GE(sum + 2 * longest + 0.1, seconds_to_kill) << frames.size() << " frames";

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-playback rec.rpl"), 0) << played;
    EXPECT_THAT(played, HasSubstr("- game: title open\n"));
    EXPECT_THAT(played, HasSubstr("- --- found command (0), expected next_frame\n"
                                  "! playcontroller playback skip command fatal: error in "
                                  "command stream, found 0\n"));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A recording is written out at the end of each frame, so a killed "
                          "run's recording (a crash's too) holds every whole frame up to the "
                          "kill, and its playback ends at the start of the frame the kill came "
                          "in: \"expected next_frame\""));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a cut recording"),
                HasSubstr("\"- --- found command (0), expected COMMAND\", \"! playcontroller "
                          "playback skip command fatal: error in command stream, found 0\""));
}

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
};

class UnreadableRecording : public testing::TestWithParam<unreadable_recording> {};

// The game runs unable to read what the file's mode forbids, as a player's would.
TEST_P(UnreadableRecording, IsNamedByItsCauseInOneLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool, Xvfb and flock are needed to drive the game";
    const unreadable_recording& recording = GetParam();
    temp_folder dir;
    copy_sample_archives(dir);
    recording.make(dir);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-playback rec.rpl", as_a_player()), 255) << output;
    std::vector<std::string> init_lines;
    for (const std::string& line : split_lines(output))
        if (line.rfind("* playcontroller playback init", 0) == 0) init_lines.push_back(line);
    EXPECT_EQ(init_lines, std::vector<std::string>{recording.line});
    EXPECT_FALSE(fs::exists(dir.file("rec.rpl.raw")));
    std::string documented = recording.line;
    documented.replace(documented.find("rec.rpl"), 7, "<file>");
    EXPECT_THAT(folded_readme(), HasSubstr("\"" + documented + "\""));
    EXPECT_THAT(folded_readme(),
                HasSubstr("A recording the game cannot open or read is named by the system's "
                          "reason in one line, before \"* control open fatal: could not "
                          "initialize playback controller\", and the game ends with status 255"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a recording it cannot read |"),
                HasSubstr("status 255 | one \"*\" line naming why (below), then \"* control open "
                          "fatal: could not initialize playback controller\""));
}

INSTANTIATE_TEST_SUITE_P(UnreadableRecording, UnreadableRecording,
                         testing::ValuesIn(unreadable_recordings),
                         [](const testing::TestParamInfo<unreadable_recording>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
