// A run recorded into a folder whose disk fills up: the last line on the recording says what
// the disk holds, measured against the file the run left, and a playback of that file ends
// where it was cut. The disk is a small tmpfs mounted for the recording's run alone, in a
// mount namespace of its own; the game's files and its per-user folder stay off it, so only
// the recording runs out of room. Where the test may not mount (not root), it is skipped.
#include "driven_game.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

// A game whose title reads a key `reads` times in each of its first `updates` updates, 8
// recorded bytes each, in all far more than the small disk takes, and then ends itself,
// first deleting full/filler when it `frees` room. It ends once: the frame of its last update
// may run more after it.
void write_key_reading_game(const temp_folder& dir, int reads, int updates, bool frees) {
    glob_bytes::archive data;
    add_page_font(data);
    data.add("game/session_data_newgame.lua", "session_data = {}\n");
    data.add("game/title_ui.lua",
             "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
             "local updates = 0\n"
             "function title_ui.update(dt)\n"
             "    for i = 1, " +
                 std::to_string(reads) +
                 " do get_key_state('UP') end\n"
                 "    updates = updates + 1\n"
                 "    if updates < " +
                 std::to_string(updates) +
                 " or ended then return end\n"
                 "    ended = true\n"
                 "    WARN('game: keys read')\n" +
                 std::string(frees ? "    os.remove('full/filler')\n" : "") +
                 "    exit()\n"
                 "end\n");
    dir.write("data.glob", data.finish());
    dir.write("world.glob", glob_bytes::archive().finish());
    dir.write("music.glob", glob_bytes::archive().finish());
}

// Whether this process may mount a file system of its own in a mount namespace of its own.
bool may_mount(const temp_folder& dir) {
    fs::create_directories(dir.file("probe"));
    const std::string probe = "unshare -m sh -c 'mount -t tmpfs -o size=4k tmpfs " +
                              dir.file("probe") + "' >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

struct full_disk_run {
    const char* name;
    const char* disk;  // the size of the recording's disk
    int filler;        // the bytes a file takes of the disk before the game starts
    int reads;         // the keys each update reads
    int updates;       // the updates before the game ends
    bool freed;        // the game deletes that file before it ends
    // The last "playcontroller record" line, as a pattern; its group, when it has one, is the
    // number of bytes the line says the disk holds.
    const char* last_line;
    int playback_status;        // the exit status of a playback of what the disk held
    const char* playback_line;  // a line of that playback
};

void PrintTo(const full_disk_run& run, std::ostream* out) {
    *out << run.name;
}

// The last line on a recording the disk took only the start of.
const char* const recorded_cut =
    "\\* playcontroller record fatal: couldn't write all of ``full/rec\\.rpl'': the recording is "
    "cut short, the disk holds its first ([0-9]+) bytes, kept uncompressed; a playback of it "
    "ends where it was cut";
// A playback of a recording cut inside a frame ends at that frame's start, and runs none of it.
const char* const playback_cut =
    "- --- found command (0), expected next_frame\n"
    "! playcontroller playback skip command fatal: error in command stream, found 0";

const full_disk_run full_disk_runs[] = {
    // The first frame's write fills the disk partway through the frame.
    {"PartOfTheRecording", "8k", 0, 4096, 1, false, recorded_cut, 0, playback_cut},
    // Not even the release number finds room.
    {"NothingOfTheRun", "4k", 4096, 4096, 1, false,
     "\\* playcontroller record fatal: nothing was recorded, ``full/rec\\.rpl'' could not be "
     "written and holds none of the run",
     255,
     "* playcontroller playback init fatal: replay rec.rpl is empty or cut short before its "
     "release number"},
    // Room comes back before the game ends, but nothing after the write the disk refused is
    // tried again, which would leave a gap in the run: the recording stays its first bytes.
    {"PartWithRoomAgainAtTheEnd", "8k", 4096, 4096, 1, true, recorded_cut, 0, playback_cut},
    // Each frame is written out at its end, and one of those writes finds the disk full; where
    // in a frame the cut falls moves with the window's events of the run.
    {"PartAtAFramesEnd", "8k", 4096, 32, 64, false, recorded_cut, 0,
     "! playcontroller playback skip command fatal: error in command stream, found 0"},
};

class RecordFullDisk : public testing::TestWithParam<full_disk_run> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
        if (!may_mount(dir)) GTEST_SKIP() << "this process may not mount a small disk";
        write_key_reading_game(dir, GetParam().reads, GetParam().updates, GetParam().freed);
    }

    // Records a run into full/rec.rpl on a disk of its own, and copies what the disk held to
    // rec.rpl before the disk goes with the run's mount namespace; the driver's exit status.
    int record(const full_disk_run& run, std::string& output) {
        fs::create_directories(dir.file("full"));
        const std::string script =
            std::string("mount -t tmpfs -o size=") + run.disk + " tmpfs full || exit 97\n" +
            "head -c " + std::to_string(run.filler) + " /dev/zero > full/filler || exit 96\n" +
            "'" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE
            "' . -skip-starter -windowed -record full/rec.rpl --\n"
            "status=$?\n"
            "cp full/rec.rpl rec.rpl || exit 95\n"
            "exit $status\n";
        dir.write("record.sh", script);
        const int status = std::system(under_display(dir, "unshare -m sh record.sh").c_str());
        output = dir.read("out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    temp_folder dir;
};

// The lines on the recording, in order.
std::vector<std::string> record_lines(const std::string& output) {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(output))
        if (line.find("playcontroller record") != std::string::npos) lines.push_back(line);
    return lines;
}

TEST_P(RecordFullDisk, TheLastLineSaysWhatTheDiskHolds) {
    const full_disk_run& run = GetParam();
    std::string output;
    ASSERT_EQ(record(run, output), 0) << output;
    ASSERT_THAT(output, HasSubstr("! game: keys read"));
    std::smatch found;
    // The line that says what is kept is the only one on the recording: a file the disk took
    // nothing of was made all the same, and is not called one that could not be created.
    const std::vector<std::string> lines = record_lines(output);
    ASSERT_EQ(lines.size(), 1u) << output;
    const std::string& line = lines.back();
    ASSERT_TRUE(std::regex_match(line, found, std::regex(run.last_line))) << output;
    const auto held = fs::file_size(dir.file("rec.rpl"));
    if (found.size() > 1) {
        EXPECT_EQ(std::stoull(found[1]), held);
        EXPECT_GT(held, 4u);
    } else {
        EXPECT_LE(held, 4u);
    }

    ASSERT_EQ(drive(dir, {}, output, "-playback rec.rpl"), run.playback_status) << output;
    EXPECT_THAT(output, HasSubstr(std::string(run.playback_line) + "\n"));
}

INSTANTIATE_TEST_SUITE_P(RecordFullDisk, RecordFullDisk, testing::ValuesIn(full_disk_runs),
                         [](const testing::TestParamInfo<full_disk_run>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
