// The recording's file as the real game writes and opens it: a run killed while recording, or
// ended by a crash, leaves every whole frame up to its end, and a recording the game cannot open
// or read is named by the system's reason.
#include "driven_game.h"
#include "guide_text.h"
#include "support/playback_end_lines.h"
#include "support/replay_stream.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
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
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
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
    // Under the sanitizers their runtime catches a crash's signals to report it; the game's own
    // handling is what is read here, so they leave those signals alone.
    const std::string leave_crashes = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0";
    const std::string launcher =
        "prlimit --core=0 env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}" + leave_crashes + " ";
    ASSERT_EQ(drive(dir,
                    {"wait:! game: update " + std::to_string(run.killed_after),
                     std::string("signal:") + sigabbrev_np(run.signal)},
                    recorded, "-transparent -record rec.rpl", launcher),
              128 + run.signal)
        << recorded;
    // A kill leaves the lines standard output had yet to pass on unwritten: the trace log has
    // every one.
    recorded = game_trace(dir);
    EXPECT_EQ(caught_signals(recorded) & crash_signals, 0u) << recorded;
    const int recorded_updates = last_update(recorded);

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    played = game_trace(dir);
    EXPECT_THAT(played, HasSubstr(run.playback_end)) << played;
    const int played_updates = last_update(played);
    // The frame the kill came in runs no update.
    EXPECT_LE(played_updates, recorded_updates);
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

// A title that counts its updates and says each one's number and time, after reading a key
// `reads` times (8 recorded bytes each) and running the Lua `each_update`. At update `stuck_at`
// it says so and never ends, for a kill to come in that frame; at update `exit_at` it ends
// itself. `at_update_3` is Lua run in the third update.
void write_counting_game(const temp_folder& dir, int reads, int stuck_at, int exit_at,
                         const std::string& at_update_3 = "", const std::string& each_update = "") {
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {} function title_ui.open() end function title_ui.close() end\n"
              "local updates = 0\n"
              "function title_ui.update(dt)\n"
              "    updates = updates + 1\n"
              "    for i = 1, " +
                  std::to_string(reads) + " do get_key_state('UP') end\n    " + each_update +
                  "\n"
                  "    WARN(string.format('game: update %d %.6f', updates, dt))\n"
                  "    if updates == 3 then " +
                  at_update_3 +
                  " end\n"
                  "    if updates == " +
                  std::to_string(stuck_at) +
                  " then\n"
                  "        WARN('game: waiting for the kill')\n"
                  "        local start = os.time() while os.time() < start + 60 do end\n"
                  "    end\n"
                  "    if updates == " +
                  std::to_string(exit_at) +
                  " then exit() end\n"
                  "end\n");
}

// The "update N dt" lines of a run, in order.
std::vector<std::string> update_lines(const std::string& output) {
    return game_lines(output, "! game: update ");
}

// The lines of the recorder, in order.
std::vector<std::string> record_lines(const std::string& output) {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(output))
        if (line.find("playcontroller record") != std::string::npos) lines.push_back(line);
    return lines;
}

long key_reads_before(const replay_commands& read, std::size_t offset) {
    return std::count_if(read.commands.begin(), read.commands.end(), [&](const replay_command& c) {
        return c.code == 11 && c.offset < offset;
    });
}

// The two lines a playback ends with where the recording ends at a frame's start.
const char* const ends_at_a_frames_start =
    "- --- found command (0), expected next_frame\n"
    "! playcontroller playback skip command fatal: error in command stream, found 0\n";

// A recording that ends where a frame was to start holds none of that frame, so its playback
// runs none of it: the updates it runs, with their times, are those of the frames before the
// cut in the whole recording's playback, and no update with a frame time of 0 follows. Each
// update reads one key, so the key reads before a cut count the updates the playback runs.
TEST(RecordingEndingAtAFramesStart, PlaysTheFramesBeforeItAndNoneOfThatFrame) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_counting_game(dir, 1, 0, 40);
    std::string recorded;
    ASSERT_EQ(drive(dir, {}, recorded, "-transparent -record rec.rpl"), 0) << recorded;
    ASSERT_EQ(
        std::system(("cd '" + dir.path().string() + "' && gzip -dc < rec.rpl > whole.raw").c_str()),
        0);
    const std::string whole = dir.read("whole.raw");
    const replay_commands read = read_replay_commands(whole);
    ASSERT_TRUE(read.whole);
    std::vector<std::size_t> frame_starts;
    for (const replay_command& command : read.commands)
        if (command.code == 3) frame_starts.push_back(command.offset);
    ASSERT_GE(frame_starts.size(), 6u);

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    const std::vector<std::string> all_updates = update_lines(played);
    ASSERT_EQ(all_updates, update_lines(recorded));

    // The second frame's start (the first frame ran), the third's, one in the middle, the last.
    for (const std::size_t frame :
         {std::size_t{1}, std::size_t{2}, frame_starts.size() / 2, frame_starts.size() - 1}) {
        const std::size_t cut = frame_starts[frame];
        dir.write("cut.rpl", whole.substr(0, cut));
        std::string output;
        ASSERT_EQ(drive(dir, {}, output, "-transparent -playback cut.rpl"), 0) << output;
        const long before = key_reads_before(read, cut);
        ASSERT_LE(before, static_cast<long>(all_updates.size()));
        EXPECT_EQ(update_lines(output),
                  std::vector<std::string>(all_updates.begin(), all_updates.begin() + before))
            << "cut at frame " << frame;
        EXPECT_THAT(output, HasSubstr(ends_at_a_frames_start)) << output;
    }
}

struct killed_frame {
    const char* name;
    int reads;  // the keys each update reads: 8 recorded bytes each
};

void PrintTo(const killed_frame& frame, std::ostream* out) {
    *out << frame.name;
}

class RecordingKilledInAFrame : public testing::TestWithParam<killed_frame> {};

// A run killed in a frame, however many bytes the frame has recorded by then, leaves the
// frames before it whole and nothing of it: the file reads as whole commands to its end, the
// last one ending a frame (its events' last poll, which found none) or start-up, and it holds
// the key reads of every update its playback runs and no more. The playback runs the recorded
// updates up to the frame the kill came in, with their times, and none of that frame.
TEST_P(RecordingKilledInAFrame, LeavesTheWholeFramesBeforeItAndNothingOfIt) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const killed_frame& frame = GetParam();
    constexpr int stuck_at = 20;
    temp_folder dir;
    write_counting_game(dir, frame.reads, stuck_at, 0);
    std::string recorded;
    ASSERT_EQ(drive(dir, {"wait:! game: waiting for the kill", "signal:KILL"}, recorded,
                    "-transparent -record rec.rpl"),
              128 + SIGKILL)
        << recorded;
    recorded = game_trace(dir);
    const std::string left = dir.read("rec.rpl");
    const replay_commands read = read_replay_commands(left);
    EXPECT_TRUE(read.whole);
    EXPECT_EQ(read.end_of_whole, left.size());
    ASSERT_FALSE(read.commands.empty());
    const replay_command& last = read.commands.back();
    EXPECT_TRUE(last.code == 2 ||
                (last.code == 4 && left.compare(last.offset + 4, 4, std::string(4, '\0')) == 0))
        << "the last command, " << last.code << ", ends no frame";

    std::string played;
    ASSERT_EQ(drive(dir, {}, played, "-transparent -playback rec.rpl"), 0) << played;
    played = game_trace(dir);
    const std::vector<std::string> recorded_updates = update_lines(recorded);
    const std::vector<std::string> played_updates = update_lines(played);
    ASSERT_EQ(recorded_updates.size(), static_cast<std::size_t>(stuck_at));
    // A frame runs at most three updates; the one the kill came in runs none.
    EXPECT_GE(played_updates.size(), static_cast<std::size_t>(stuck_at - 3));
    ASSERT_LT(played_updates.size(), recorded_updates.size());
    EXPECT_TRUE(std::equal(played_updates.begin(), played_updates.end(), recorded_updates.begin()))
        << played;
    EXPECT_EQ(key_reads_before(read, left.size()),
              frame.reads * static_cast<long>(played_updates.size()));
    EXPECT_THAT(played, HasSubstr(ends_at_a_frames_start)) << played;
}

const killed_frame killed_frames[] = {
    {"OfAbout50Bytes", 4},
    {"OfAbout2000Bytes", 250},
    // Larger than any buffer a stream writes out whenever it fills.
    {"OfAbout20000Bytes", 2500},
};

INSTANTIATE_TEST_SUITE_P(RecordingKilledInAFrame, RecordingKilledInAFrame,
                         testing::ValuesIn(killed_frames),
                         [](const testing::TestParamInfo<killed_frame>& info) {
                             return std::string(info.param.name);
                         });

// A run killed while the recorder writes a frame out at the frame's end: Linux stops a regular
// file's write between pages on SIGKILL and keeps what it copied, so the recording may end
// inside that frame, between two of its commands or inside one. Its playback runs the updates
// of every frame the file holds whole, and none of the frame it holds in part. The kill is timed
// by watching the file grow.
struct killed_write {
    const char* name;
    int reads;       // keys each update reads: 8 recorded bytes each
    int loads;       // loads of an empty slot each update, each recording its new-game value:
    int load_bytes;  // a text of this many bytes
    int attempts;    // killed runs, up to the first that leaves part of a frame
    bool must_cut;   // a write this long is always met by the kill
};

void PrintTo(const killed_write& write, std::ostream* out) {
    *out << write.name;
}

class RecordingKilledInAFramesWrite : public testing::TestWithParam<killed_write> {};

TEST_P(RecordingKilledInAFramesWrite, PlaysTheWholeFramesAndNoneOfTheFrameInPart) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const killed_write& write = GetParam();
    int cut_frames = 0;
    for (int attempt = 0; attempt < write.attempts && cut_frames == 0; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        temp_folder dir;
        // Run with -goslow, a frame runs one update, so update N is frame N.
        write_counting_game(
            dir, write.reads, 0, 0, "",
            "for i = 1, " + std::to_string(write.loads) + " do load_saveslot(1) end");
        dir.write("game/session_data_newgame.lua",
                  "session_data = string.rep('x', " + std::to_string(write.load_bytes) + ")\n");
        // The first update has run when its line shows; the watch starts then, and the kill
        // comes the moment the file grows: in a frame's write.
        std::string recorded;
        ASSERT_EQ(drive(dir,
                        {"wait:! game: update 1",
                         std::string("pid:") + OSSAWAY_KILL_ON_GROWTH + " rec.rpl"},
                        recorded, "-transparent -goslow -record rec.rpl"),
                  128 + SIGKILL)
            << recorded;
        recorded = game_trace(dir);
        const held_frames held = frames_held(dir.read("rec.rpl"));
        cut_frames += held.part ? 1 : 0;
        const std::vector<std::string> recorded_updates = update_lines(recorded);
        ASSERT_GE(recorded_updates.size(), held.whole);

        std::string played;
        ASSERT_EQ(drive(dir, {}, played, "-transparent -goslow -playback rec.rpl"), 0) << played;
        played = game_trace(dir);
        // The updates of the whole frames, with nothing of the frame the file holds in part.
        EXPECT_EQ(update_lines(played),
                  std::vector<std::string>(recorded_updates.begin(),
                                           recorded_updates.begin() + held.whole))
            << "whole frames " << held.whole << (held.part ? ", and part of one" : "");
        EXPECT_THAT(played, HasSubstr("- --- found command (0), expected next_frame\n"
                                      "! playcontroller playback skip command fatal: error in "
                                      "command stream, found 0\n"));
    }
    std::cout << write.name << ": " << cut_frames << " killed run(s) left part of a frame\n";
    if (write.must_cut) {
        EXPECT_GT(cut_frames, 0);
    }
    EXPECT_THAT(folded_readme(), HasSubstr("leaves part of that frame on the file: the playback "
                                           "looks over each frame before it runs it, and ends "
                                           "at the start of one the file holds only in part"));
}

const killed_write killed_writes[] = {
    // Key reads only: where a frame starts moves the pages' edges against its commands, so a
    // cut between pages falls between two commands in some frames and inside one in others.
    {"OfAbout1MB", 125000, 0, 0, 6, false},
    // Long enough to write that the kill always comes inside it.
    {"OfAbout100MB", 1000, 12, 8000000, 3, true},
};

INSTANTIATE_TEST_SUITE_P(RecordingKilledInAFramesWrite, RecordingKilledInAFramesWrite,
                         testing::ValuesIn(killed_writes),
                         [](const testing::TestParamInfo<killed_write>& info) {
                             return std::string(info.param.name);
                         });

// The playback's own lines and the updates it ran, in order.
std::vector<std::string> playback_lines(const std::string& output) {
    std::vector<std::string> lines;
    for (const std::string& line : split_lines(output))
        if (line.find("playcontroller") != std::string::npos ||
            line.rfind("- --- found ", 0) == 0 || line.rfind("! game: update ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// Plays each of `recordings` in `dir` as cut.rpl: the exit status and output of each, in order.
// A playback needs no keys or clicks, so a few lanes (half the processors, at most 4) play side
// by side under displays of their own.
// Lane k plays runs k, k + lanes, ... one at a time in its own copy of the game's folder with its
// own per-user folder, which holds a lock that a second game refuses. A playback leaves nothing
// there that the next one reads (the options it writes are the defaults it found, its trace is
// written anew), so a lane's folders serve all its runs.
std::vector<std::pair<int, std::string>> play_each(const temp_folder& dir,
                                                   const std::vector<std::string>& recordings) {
    fs::create_directory(dir.file("runs"));
    for (std::size_t n = 0; n < recordings.size(); ++n)
        dir.write("runs/" + std::to_string(n) + ".rpl", recordings[n]);
    dir.write("runs/lane.sh",
              "lane=lanes/$1 n=$1\n"
              "mkdir -p $lane && cp -r game $lane/\n"
              "while [ -e runs/$n.rpl ]; do\n"
              "    cp runs/$n.rpl $lane/cut.rpl\n"
              "    XDG_DATA_HOME=\"$PWD/$lane/xdg\" '" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE
              "' $lane -skip-starter -windowed -transparent -goslow -playback cut.rpl --\n"
              "    echo $? > runs/$n.status\n"
              "    mv $lane/out.txt runs/$n.out\n"
              "    n=$((n + $2))\n"
              "done\n");
    dir.write("runs/play.sh",
              "lanes=$(($(nproc) / 2)) pids=''\n"
              "[ $lanes -gt 4 ] && lanes=4\n"
              "[ $lanes -lt 1 ] && lanes=1\n"
              "for lane in $(seq 0 $((lanes - 1))); do\n"
              "    '" OSSAWAY_WITH_DISPLAY
              "' sh runs/lane.sh $lane $lanes & pids=\"$pids $!\"\n"
              "done\n"
              "for pid in $pids; do wait $pid || exit 1; done\n");
    EXPECT_EQ(std::system(("cd '" + dir.path().string() + "' && sh runs/play.sh").c_str()), 0);
    std::vector<std::pair<int, std::string>> played;
    for (std::size_t n = 0; n < recordings.size(); ++n) {
        const std::string run = "runs/" + std::to_string(n);
        played.emplace_back(std::atoi(dir.read(run + ".status").c_str()), dir.read(run + ".out"));
    }
    return played;
}

// A recording the recorder compressed at its close and that a copy then cut short holds no mark
// of the cut in its unpacked bytes, but its gzip stream has no end: it plays as those bytes do
// uncompressed, so a cut inside a frame runs none of that frame (each update reads many keys, so
// a cut can fall between two reads of an update or inside one), and the cut is named once. The
// in-process sweep (tests/shell/playback_cut_test.cpp) cuts at every byte; the real game plays a
// cut of each kind: inside the gzip header, where the unpacked bytes end at, just before and just
// after each frame's boundary, inside the deflate body between two commands of a frame and
// inside one, and in the gzip trailer.
TEST(CompressedRecordingCutShort, PlaysAsItsUnpackedBytesDoUncompressed) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_counting_game(dir, 200, 0, 4);
    std::string recorded;
    ASSERT_EQ(drive(dir, {}, recorded, "-transparent -goslow -record rec.rpl"), 0) << recorded;
    const std::string packed = dir.read("rec.rpl");
    ASSERT_EQ(packed.compare(0, 2, "\x1f\x8b"), 0) << "the recorder compressed it";
    // A header of its ten fixed bytes only, and a trailer of eight: the crc and the length.
    constexpr std::size_t header = 10, trailer = 8;
    ASSERT_EQ(packed[3], 0) << "the header holds no optional field";
    ASSERT_GT(packed.size(), header + trailer);
    const std::size_t body_end = packed.size() - trailer;
    const std::string whole = unpacked(dir.file("rec.rpl"));
    ASSERT_EQ(update_lines(recorded).size(), 4u);

    // The unpacked bytes of each cut of the deflate body, whose length grows with the cut.
    std::map<std::size_t, std::string> bytes_of_cut;
    for (std::size_t cut = header; cut <= body_end; ++cut) {
        dir.write("cut.rpl", packed.substr(0, cut));
        bytes_of_cut[cut] = unpacked(dir.file("cut.rpl"));
    }
    // Where each frame starts and where its events end, in the unpacked bytes.
    std::set<std::size_t> boundaries;
    for (const replay_command& command : read_replay_commands(whole).commands) {
        if (command.code == 3) boundaries.insert(command.offset);
        if (command.code == 4 && whole.compare(command.offset + 4, 4, std::string(4, '\0')) == 0)
            boundaries.insert(command.offset + 8);
    }
    ASSERT_GE(boundaries.size(), 4u);

    std::set<std::size_t> cuts = {header / 2, body_end + trailer / 2};
    for (const std::size_t boundary : boundaries) {
        std::size_t before = 0, at = 0, after = 0;
        for (const auto& [cut, bytes] : bytes_of_cut) {
            if (bytes.size() < boundary) before = cut;
            if (bytes.size() == boundary && at == 0) at = cut;
            if (bytes.size() > boundary && after == 0) after = cut;
        }
        for (const std::size_t cut : {before, at, after})
            if (cut != 0) cuts.insert(cut);
    }
    // A cut whose unpacked bytes end inside a frame between two of its commands, which only the
    // stream's missing end tells from a frame the recorder closed whole, and one that ends
    // inside a command: a cut beside a boundary where one is of that kind, else the first in
    // the deflate body.
    std::size_t between_commands = 0, inside_a_command = 0;
    for (const bool chosen : {true, false}) {
        for (const auto& [cut, bytes] : bytes_of_cut) {
            if (chosen != (cuts.count(cut) == 1) || bytes.size() <= *boundaries.begin() ||
                boundaries.count(bytes.size()) == 1 || !frames_held(bytes).part)
                continue;
            std::size_t& kind =
                read_replay_commands(bytes).whole ? between_commands : inside_a_command;
            if (kind == 0) kind = cut;
        }
    }
    ASSERT_NE(between_commands, 0u) << "no cut ends between two commands of a frame";
    ASSERT_NE(inside_a_command, 0u) << "no cut ends inside a command of a frame";
    cuts.insert(between_commands);
    cuts.insert(inside_a_command);

    // Each cut, then the unpacked bytes of each cut that leaves a length no cut before left.
    std::vector<std::string> recordings;
    std::vector<std::string> bytes_played;
    std::map<std::size_t, std::size_t> plain_run;  // unpacked length -> its run
    for (const std::size_t cut : cuts) {
        recordings.push_back(packed.substr(0, cut));
        dir.write("cut.rpl", recordings.back());
        bytes_played.push_back(unpacked(dir.file("cut.rpl")));
    }
    for (const std::string& bytes : bytes_played)
        if (plain_run.emplace(bytes.size(), cuts.size() + plain_run.size()).second)
            recordings.push_back(bytes);
    std::cout << "frame boundaries in " << whole.size() << " unpacked bytes:";
    for (const std::size_t boundary : boundaries) std::cout << " " << boundary;
    std::cout << "\ncuts played (compressed bytes kept: unpacked length):";
    for (auto [cut, n] = std::pair{cuts.begin(), std::size_t{0}}; cut != cuts.end(); ++cut, ++n)
        std::cout << " " << *cut << ":" << bytes_played[n].size();
    std::cout << "\n";
    const auto played = play_each(dir, recordings);

    std::size_t run = 0;
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " + std::to_string(packed.size()));
        const std::string& bytes = bytes_played[run];
        EXPECT_EQ(whole.compare(0, bytes.size(), bytes), 0);
        const auto& [status, output] = played[run++];
        const auto& [plain_status, plain_output] = played[plain_run.at(bytes.size())];
        EXPECT_EQ(status, plain_status);
        EXPECT_EQ(playback_lines(output), playback_lines(plain_output));
        // Only a cut at or in the gzip trailer leaves the whole recording, which ends by its
        // exit().
        EXPECT_EQ(recording_end_lines(split_lines(output)), bytes.size() < whole.size() ? 1 : 0)
            << testing::PrintToString(playback_lines(output));
        EXPECT_LE(update_lines(output).size(), frames_held(bytes).whole)
            << testing::PrintToString(playback_lines(output));
    }
    EXPECT_THAT(readme_row_of("### How a playback ends", "| a cut recording"),
                HasSubstr("a compressed one cut short plays as its unpacked bytes would "
                          "uncompressed"));
}

// What took the recording's place while the game ran, and the one line the recorder says.
struct displaced_recording {
    const char* name;
    const char* at_update_3;  // Lua that displaces the recording
    const char* line;
    const char* left_at_name;  // the bytes rec.rpl holds afterwards; none when null
};

void PrintTo(const displaced_recording& recording, std::ostream* out) {
    *out << recording.name;
}

const displaced_recording displaced_recordings[] = {
    {"Deleted", "os.remove('rec.rpl')",
     "* playcontroller record fatal: ``rec.rpl'' was deleted while the game ran, and the "
     "recording with it",
     nullptr},
    {"ReplacedByAnotherFile",
     "local f = io.open('notes.txt', 'w') f:write('notes of my own') f:close() "
     "os.rename('notes.txt', 'rec.rpl')",
     "* playcontroller record fatal: ``rec.rpl'' was replaced by another file while the game "
     "ran, which is left as it is; the recording is lost",
     "notes of my own"},
    // The recording goes on into the file under its new name, whole, and stays uncompressed.
    {"MovedAway", "os.rename('rec.rpl', 'moved.rpl')",
     "* playcontroller record fatal: ``rec.rpl'' was moved away while the game ran; the "
     "recording is kept uncompressed under its new name",
     nullptr},
};

class DisplacedRecording : public testing::TestWithParam<displaced_recording> {};

// The recorder compresses only the file it wrote: a file put in the recording's place is left
// byte for byte, and the recorder says where the recording went.
TEST_P(DisplacedRecording, IsNamedInOneLineAndWhatTookItsPlaceIsLeftAsItIs) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const displaced_recording& recording = GetParam();
    temp_folder dir;
    write_counting_game(dir, 0, 0, 6, recording.at_update_3);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-transparent -record rec.rpl"), 0) << output;
    ASSERT_THAT(output, HasSubstr("! game: update 6 "));
    EXPECT_EQ(record_lines(output), std::vector<std::string>{recording.line});
    if (recording.left_at_name) {
        EXPECT_EQ(dir.read("rec.rpl"), recording.left_at_name);
    } else {
        EXPECT_FALSE(fs::exists(dir.file("rec.rpl")));
    }
    EXPECT_FALSE(fs::exists(dir.file("rec.rpl.gz")));
    if (fs::exists(dir.file("moved.rpl"))) {
        const std::string moved = dir.read("moved.rpl");
        const replay_commands read = read_replay_commands(moved);
        EXPECT_EQ(moved.compare(0, 4, std::string("\xd2\x07\0\0", 4)), 0);
        EXPECT_TRUE(read.whole);
        EXPECT_EQ(read.end_of_whole, moved.size());
    }
    std::string documented = recording.line;
    documented.replace(documented.find("rec.rpl"), 7, "<file>");
    EXPECT_THAT(folded_readme(), HasSubstr("\"" + documented + "\""));
}

INSTANTIATE_TEST_SUITE_P(DisplacedRecording, DisplacedRecording,
                         testing::ValuesIn(displaced_recordings),
                         [](const testing::TestParamInfo<displaced_recording>& info) {
                             return std::string(info.param.name);
                         });

// A -record path that is no regular file: a named pipe, whose open would wait for a reader, and
// a device that refuses every write.
struct not_a_file {
    const char* name;
    const char* path;
    bool make_pipe;
};

void PrintTo(const not_a_file& path, std::ostream* out) {
    *out << path.name;
}

class RecordIntoNoFile : public testing::TestWithParam<not_a_file> {};

// The run is not recorded, says so in one line, and plays on by itself to its end; a pipe is
// left in place.
TEST_P(RecordIntoNoFile, IsNamedInOneLineAndTheRunGoesOnUnrecorded) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const not_a_file& path = GetParam();
    temp_folder dir;
    write_counting_game(dir, 0, 0, 4);
    if (path.make_pipe) {
        ASSERT_EQ(std::system(("mkfifo '" + dir.file(path.path) + "'").c_str()), 0);
    }
    std::string output;
    ASSERT_EQ(drive(dir, {"wait:! game: update 1 "}, output,
                    std::string("-transparent -record ") + path.path),
              0)
        << output;
    EXPECT_THAT(output, HasSubstr("! game: update 4 "));
    const std::string line = std::string("* playcontroller record init fatal: ``") + path.path +
                             "'' is not a regular file; the run is not recorded";
    EXPECT_EQ(record_lines(output), std::vector<std::string>{line});
    if (path.make_pipe) {
        EXPECT_TRUE(fs::is_fifo(dir.file(path.path)));
    }
    EXPECT_THAT(folded_readme(),
                HasSubstr("\"* playcontroller record init fatal: ``<file>'' is not a regular "
                          "file; the run is not recorded\""));
}

const not_a_file not_files[] = {
    {"NamedPipe", "rec.pipe", true},
    {"DeviceThatIsAlwaysFull", "/dev/full", false},
};

INSTANTIATE_TEST_SUITE_P(RecordIntoNoFile, RecordIntoNoFile, testing::ValuesIn(not_files),
                         [](const testing::TestParamInfo<not_a_file>& info) {
                             return std::string(info.param.name);
                         });

// A pipe where the compressed recording is written at the close would hold the close; it is
// left in place, and the recording is kept uncompressed with the line that says so.
TEST(RecordIntoNoFile, APipeWhereTheRecordingIsCompressedKeepsItUncompressed) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_counting_game(dir, 0, 0, 4);
    ASSERT_EQ(std::system(("mkfifo '" + dir.file("rec.rpl.gz") + "'").c_str()), 0);
    std::string output;
    ASSERT_EQ(drive(dir, {"wait:! game: update 1 "}, output, "-transparent -record rec.rpl"), 0)
        << output;
    EXPECT_EQ(record_lines(output),
              std::vector<std::string>{"* playcontroller record fatal: couldn't compress "
                                       "``rec.rpl'', keeping it uncompressed"});
    EXPECT_TRUE(fs::is_fifo(dir.file("rec.rpl.gz")));
    const std::string kept = dir.read("rec.rpl");
    EXPECT_EQ(kept.compare(0, 4, std::string("\xd2\x07\0\0", 4)), 0);
    EXPECT_TRUE(read_replay_commands(kept).whole);
}

// A -record file that the player may only write takes the whole run, written through a
// descriptor that cannot read it back to compress it: the close keeps it uncompressed and says
// so in its one line. The game runs as a player would, without root's rights over files.
TEST(RecordIntoNoFile, AFileThePlayerMayOnlyWriteIsKeptUncompressedWithItsLine) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_counting_game(dir, 0, 0, 4);
    dir.write("rec.rpl", "");
    fs::permissions(dir.file("rec.rpl"), fs::perms::owner_write);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output, "-transparent -record rec.rpl", as_a_player()), 0) << output;
    EXPECT_THAT(output, HasSubstr("! game: update 4 "));
    EXPECT_EQ(record_lines(output),
              std::vector<std::string>{"* playcontroller record fatal: couldn't compress "
                                       "``rec.rpl'', keeping it uncompressed"});
    EXPECT_EQ(fs::status(dir.file("rec.rpl")).permissions(), fs::perms::owner_write);
    EXPECT_FALSE(fs::exists(dir.file("rec.rpl.gz")));
    fs::permissions(dir.file("rec.rpl"), fs::perms::owner_read | fs::perms::owner_write);
    const std::string kept = dir.read("rec.rpl");
    EXPECT_EQ(kept.compare(0, 4, std::string("\xd2\x07\0\0", 4)), 0);
    EXPECT_TRUE(read_replay_commands(kept).whole);
    EXPECT_THAT(folded_readme(),
                HasSubstr("A `-record` file that the player may only write (its read permission "
                          "taken away) takes the whole run but cannot be read back to be "
                          "compressed: it is kept uncompressed, with \"* playcontroller record "
                          "fatal: couldn't compress ``<file>'', keeping it uncompressed\""));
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
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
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
