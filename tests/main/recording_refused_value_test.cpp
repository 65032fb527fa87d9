// A recorded run whose new-game script, run by the title's load of an empty slot, makes a session
// value past the value record's bounds: the recording ends there as a cut one, said at once and
// at the end, kept uncompressed with the bytes it names, while the run plays on to its end; and
// a playback of it runs every frame before the load's and ends there with the cut's words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "driven_game.h"
#include "support/temp_folder.h"
#include "title_game.h"

using testing::HasSubstr;

namespace {

struct refused_run {
    const char* name;
    const char* newgame;  // game/session_data_newgame.lua
    const char* refusal;  // the value record's own line
};

void PrintTo(const refused_run& run, std::ostream* out) {
    *out << run.name;
}

const refused_run refused_runs[] = {
    {"TextPastItsBound", "session_data = {big = string.rep('v', 17000000)}\n",
     "* fput lua object fatal: more than 16777216 bytes of text, not writing"},
    {"TablesPastTheirBound", "local t = {} for i = 1, 70000 do t[i] = {} end session_data = t\n",
     "* fput lua object fatal: more than 65536 tables, not writing"},
};

// The recording's line at once, right after the refusal's, and its last at the close; the
// group of each is the bytes it says the file holds.
const char* const cut_at_once =
    "\\* playcontroller record fatal: a value of the run was past what ``rec\\.rpl'' can hold: "
    "the recording is cut short before it, at its first ([0-9]+) bytes, and records nothing more";
const char* const cut_at_the_end =
    "\\* playcontroller record fatal: couldn't record all of ``rec\\.rpl'', a value of the run was "
    "past what a recording can hold: the recording is cut short before it, the file holds its "
    "first ([0-9]+) bytes, kept uncompressed; a playback of it ends where it was cut";

class RecordingARefusedValue : public testing::TestWithParam<refused_run> {
  protected:
    temp_folder dir;
};

// The title's tenth update loads slot 3; each of 40 updates reads a key and says so.
TEST_P(RecordingARefusedValue, CutsTheRecordingAtTheLoadAndPlaysUpToIt) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const refused_run& run = GetParam();
    write_title_game(dir,
                     "    WARN('game: update ' .. update .. ' ' .. tostring(get_key_state('b')))\n"
                     "    if update == 10 then load_saveslot(3) end\n"
                     "    if update == 40 then exit() end");
    dir.write("game/session_data_newgame.lua", run.newgame);

    std::string recorded;
    ASSERT_EQ(drive(dir, {}, recorded, "-transparent -record rec.rpl"), 0) << recorded;
    const std::vector<std::string> recorded_lines = game_lines(recorded, "! game: ");
    ASSERT_THAT(recorded_lines, testing::Contains("! game: update 40 false")) << recorded;

    std::vector<std::string> said;  // the refusal's and the recording's lines, in order
    const std::vector<std::string> lines = split_lines(recorded);
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].find("fput lua object") == std::string::npos &&
            lines[at].find("playcontroller record") == std::string::npos)
            continue;
        said.push_back(lines[at]);
        // Said at once: the next line is the recording's.
        if (lines[at] == run.refusal && at + 1 < lines.size()) said.push_back(lines[++at]);
    }
    ASSERT_EQ(said.size(), 3u) << recorded;
    EXPECT_EQ(said[0], run.refusal);
    std::smatch at_once;
    std::smatch at_the_end;
    ASSERT_TRUE(std::regex_match(said[1], at_once, std::regex(cut_at_once))) << said[1];
    ASSERT_TRUE(std::regex_match(said[2], at_the_end, std::regex(cut_at_the_end))) << said[2];
    const auto held = std::filesystem::file_size(dir.file("rec.rpl"));
    EXPECT_EQ(std::stoull(at_once[1]), held);
    EXPECT_EQ(std::stoull(at_the_end[1]), held);
    // Kept uncompressed: the release number comes first, where gzip's magic would be.
    EXPECT_EQ(dir.read("rec.rpl").substr(0, 4), std::string("\xd2\x07\0\0", 4));

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    // The recorded run's lines up to the frame of the load, which held at most three updates
    // (a frame's most steps), the load's the last of them: the frames before it ran, and none of
    // it or after it.
    const std::vector<std::string> played_lines = game_lines(played, "! game: ");
    ASSERT_LE(played_lines.size(), recorded_lines.size()) << played;
    EXPECT_TRUE(std::equal(played_lines.begin(), played_lines.end(), recorded_lines.begin()))
        << played;
    ASSERT_FALSE(played_lines.empty()) << played;
    const long last = number_after(played_lines.back(), "! game: update ");
    EXPECT_GE(last, 7) << played;
    EXPECT_LE(last, 9) << played;
    EXPECT_THAT(played, HasSubstr("- --- found command (0), expected next_frame\n"
                                  "! playcontroller playback skip command fatal: error in command "
                                  "stream, found 0\n"));
}

INSTANTIATE_TEST_SUITE_P(RecordingARefusedValue, RecordingARefusedValue,
                         testing::ValuesIn(refused_runs),
                         [](const testing::TestParamInfo<refused_run>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
