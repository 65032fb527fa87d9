// The recording's file as the real game writes and opens it: a run killed while recording, or
// ended by a crash, leaves every whole frame up to its end, and a recording the game cannot open
// or read is named by the system's reason.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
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
    int signal;                  // what ends the run: a kill, or what a crash raises
    const char* playback_end;    // the lines the playback ends with
};

// The signals a crash raises, as bits of a /proc status mask (signal n is bit n - 1).
constexpr unsigned long long crash_signals =
    1ull << (SIGSEGV - 1) | 1ull << (SIGBUS - 1) | 1ull << (SIGFPE - 1);

// The mask of the signals the game caught, from its "caught signals" line; all ones when the
// line is missing.
unsigned long long caught_signals(const std::string& output) {
    static const std::regex caught("! game: caught signals ([0-9a-f]+)");
    for (const std::string& line : split_lines(output)) {
        std::smatch found;
        if (std::regex_match(line, found, caught)) return std::stoull(found[1], nullptr, 16);
    }
    return ~0ull;
}

void PrintTo(const killed_run& run, std::ostream* out) {
    *out << run.name;
}

class RecordingOfAKilledRun : public testing::TestWithParam<killed_run> {};

// A crash's recording is the one most needed. A run killed in its title, whose updates each
// say their number, leaves every whole frame up to the kill: its playback runs the updates of
// all but the frame the kill came in (a frame runs at most three), and ends at that frame's
// start. A run killed in its first frame leaves start-up's answers and no frame, so its
// playback ends before its first frame. A crash ends the run by its own signal, as a kill
// does: the game leaves the signals a crash raises at their default, since a handler that
// shuts down inside a crash can wait forever on a lock the crashed thread holds. The title's
// first update reads which signals the game catches.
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
                    "    if updates == 0 then\n"
                    "        local status = io.open('/proc/self/status'):read('*a')\n"
                    "        WARN('game: caught signals ' .. status:match('SigCgt:%s*(%x+)'))\n"
                    "    end\n"
                    "    updates = updates + 1\n"
                    "    WARN('game: update ' .. updates)\n") +
            (run.stuck_in_first_update
                 ? "    local start = os.time() while os.time() < start + 60 do end\n"
                 : "") +
            "end\n");
    std::string recorded;
    // No core file: the system may keep one for a crash, and it would be the size of the game.
    ASSERT_EQ(drive(dir,
                    {"wait:! game: update " + std::to_string(run.killed_after),
                     std::string("signal:") + sigabbrev_np(run.signal)},
                    recorded, "-transparent -record rec.rpl", "prlimit --core=0 "),
              128 + run.signal)
        << recorded;
    EXPECT_EQ(caught_signals(recorded) & crash_signals, 0u) << recorded;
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
    EXPECT_THAT(folded_readme(),
                HasSubstr("A crash ends the game: SIGSEGV, SIGBUS and SIGFPE (what a fault in "
                          "the game or in a graphics driver raises) keep their default action, "
                          "so the process ends by that signal"));
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a cut recording"),
                HasSubstr("\"- --- found command (0), expected COMMAND\", \"! playcontroller "
                          "playback skip command fatal: error in command stream, found 0\""));
}

const killed_run killed_runs[] = {
    {"AFewSecondsIntoItsTitle", false, 200, SIGKILL,
     "- --- found command (0), expected next_frame\n"
     "! playcontroller playback skip command fatal: error in command stream, found 0\n"},
    {"ByACrashAFewSecondsIntoItsTitle", false, 200, SIGSEGV,
     "- --- found command (0), expected next_frame\n"
     "! playcontroller playback skip command fatal: error in command stream, found 0\n"},
    {"InItsFirstFrame", true, 1, SIGKILL,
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
