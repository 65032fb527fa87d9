// -dumpreplay's listing on the standard output that the log's lines and the scripts' own writes
// share: sent into a file, to a pipe read slowly, to a pipe handed over non-blocking. The listing
// reaches the reader whole, in its place among the other lines, none inside another, and the
// tool's status says whether the reader got it all. Each run waits for the game's own end, never
// for a time.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "guide_text.h"
#include "long_recording.h"
#include "shell/playcontroller_replay_types.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

using namespace playcontroller_replay_types;

constexpr int frames = 3000;
const std::string dump_arguments = "-dumpreplay replay.rpl 0 2000000000";
const std::string dumping_line = "- control open: dumping...";
const std::string finished_line = "- control open: dump finished!";

// The line the game's start-up prints, as a script's print does, `n` counting from 1.
std::string printed_line(int n) {
    return "game start-up " + std::to_string(n) + " " + std::string(60, 's');
}

// A game of loose files (run with -transparent) whose start-up prints 3,000 lines, more than a
// pipe holds, before the listing starts, and the recording to list.
void write_printing_game(const temp_folder& dir) {
    dir.write("game/ui_init.lua",
              "for n = 1, 3000 do print('game start-up ' .. n .. ' ' .. "
              "string.rep('s', 60)) end\n");
    write_long_recording(dir.file("replay.rpl"), frames);
}

// The listing of write_long_recording's recording: the start, then each frame, 12 bytes apart.
std::vector<std::string> expected_listing() {
    std::vector<std::string> listing = {"4,start"};
    for (int frame = 0; frame < frames; ++frame)
        listing.push_back(std::to_string(8 + 12 * frame) + ",next_frame");
    return listing;
}

// What a reader of the game's standard output got, and the game's status.
struct listing_run {
    int status = -1000;
    std::string output;
};

// The game's output on a named pipe that the test reads 1 KiB every 5 ms, as a pager or a busy
// terminal reads; `launcher` as for game_on_fifo::start.
listing_run read_slowly(const temp_folder& dir, const std::string& launcher) {
    game_on_fifo game(dir);
    EXPECT_TRUE(game.opened());
    game.start(dump_arguments, launcher);
    listing_run run;
    while (game.running()) run.output += game.read_slowly();
    run.status = game.finish();
    run.output += game.read();
    return run;
}

struct listing_output {
    const char* name;
    std::function<listing_run(const temp_folder&)> run;
};

const listing_output listing_outputs[] = {
    {"a file",
     [](const temp_folder& dir) {
         listing_run run;
         run.status = drive(dir, {}, run.output, "-transparent " + dump_arguments);
         return run;
     }},
    {"a pipe read slowly", [](const temp_folder& dir) { return read_slowly(dir, ""); }},
    // Its writes that find the pipe full fail with EAGAIN instead of waiting.
    {"a non-blocking pipe read slowly",
     [](const temp_folder& dir) { return read_slowly(dir, OSSAWAY_NONBLOCKING_OUTPUT); }},
};

TEST(DumpReplayListing, ComesWholeInItsPlaceAmongTheOtherLines) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const std::vector<std::string> listing = expected_listing();
    for (const listing_output& output : listing_outputs) {
        SCOPED_TRACE(output.name);
        temp_folder dir;
        write_printing_game(dir);
        const listing_run run = output.run(dir);
        const std::vector<std::string> lines = split_lines(run.output);
        EXPECT_EQ(run.status, 0) << run.output.substr(run.output.size() -
                                                      std::min<size_t>(run.output.size(), 2000));
        // Every line is whole, in order: a printed line and a listing line each stand alone.
        int printed = 0, listed = 0;
        std::vector<std::string> broken;
        for (const std::string& line : lines) {
            const bool printed_here = line.find("start-up") != std::string::npos;
            const bool listed_here = line.find(",next_frame") != std::string::npos;
            if ((printed_here && line != printed_line(++printed)) ||
                (listed_here && (++listed > frames || line != listing[listed])))
                broken.push_back(line.substr(0, 200));
        }
        EXPECT_EQ(printed, 3000);
        EXPECT_EQ(listed, frames);
        broken.resize(std::min<size_t>(broken.size(), 5));
        EXPECT_THAT(broken, testing::IsEmpty());
        // The listing follows the line that announces it, and the verdict comes after it (the
        // recording's end, which is read as a damaged command, between them).
        const auto dumping = std::find(lines.begin(), lines.end(), dumping_line);
        if (lines.end() - dumping <= static_cast<long>(listing.size())) {
            ADD_FAILURE() << "fewer lines than the listing after " << dumping_line;
            continue;
        }
        const auto differs = std::mismatch(listing.begin(), listing.end(), dumping + 1);
        EXPECT_TRUE(differs.first == listing.end())
            << "listing line " << differs.first - listing.begin() << " is "
            << differs.second->substr(0, 200) << " instead";
        EXPECT_NE(std::find(dumping + 1 + listing.size(), lines.end(), finished_line), lines.end());
    }
    EXPECT_THAT(folded_readme(), HasSubstr("The listing goes out in order with the log's lines: "
                                           "right after \"- control open: dumping...\", none "
                                           "inside another line"));
}

// A listing sent into a file on a disk that fills up near the listing's end, the file cut a
// byte, part of a line, some lines and many lines before it: the log's writer meets the full
// disk after the last line was handed over, and the tool says, with its failing status, that
// the listing is cut short. Where the listing ends in the file, a whole run says.
TEST(DumpReplayListing, CutNearItsEndByAFullDiskSaysSo) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    constexpr int long_frames = 30000;
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    write_long_recording(dir.file("replay.rpl"), long_frames);
    const std::string arguments = "-transparent " + dump_arguments;
    std::string whole;
    ASSERT_EQ(drive(dir, {}, whole, arguments), 0)
        << whole.substr(whole.size() - std::min<size_t>(whole.size(), 2000));
    const std::string last_line = std::to_string(8 + 12 * (long_frames - 1)) + ",next_frame\n";
    const size_t last = whole.find(last_line);
    ASSERT_NE(last, std::string::npos);
    const size_t listing_end = last + last_line.size();
    const std::string cut_line =
        "* main: -dumpreplay could not write its whole listing to the standard output; the "
        "listing is cut short\n";
    for (const size_t before_end : {1, 10, 100, 2000}) {
        SCOPED_TRACE(std::to_string(before_end) + " bytes before the listing's end");
        // Each run starts as the whole one did.
        std::filesystem::remove_all(dir.file("xdg"));
        std::string output;
        int status = 0;
        {
            const file_size_limit full_disk(listing_end - before_end);
            status = drive(dir, {}, output, arguments);
        }
        const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
        // The trace log's last lines, where the tool's verdict is.
        const std::string end = trace.substr(trace.size() - std::min<size_t>(trace.size(), 600));
        EXPECT_EQ(output.size(), listing_end - before_end);
        EXPECT_EQ(status, 255) << end;
        EXPECT_THAT(end, HasSubstr(cut_line));
        EXPECT_THAT(end, Not(HasSubstr(finished_line)));
    }
    EXPECT_THAT(folded_readme(), HasSubstr("a file on a disk that fills up, even a byte before "
                                           "the listing's end"));
}

// Standard output closed (`>&-`) holds /dev/null, which takes the whole listing: the tool says it
// finished, with status 0, as it does into /dev/null itself.
TEST(DumpReplayListing, IntoAClosedStandardOutputFinishesAsIntoDevNull) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    for (const char* output : {">&-", "> /dev/null"}) {
        SCOPED_TRACE(output);
        temp_folder dir;
        write_printing_game(dir);
        const int status = std::system(
            under_display(dir, "'" OSSAWAY_EXECUTABLE "' -skip-starter -windowed -transparent " +
                                   dump_arguments + " " + output + " 2> err.txt")
                .c_str());
        const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
        const std::string end = trace.substr(trace.size() - std::min<size_t>(trace.size(), 600));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end << dir.read("err.txt");
        EXPECT_THAT(end, HasSubstr(finished_line));
    }
}

// A quit signal while the listing is inside one nested_calls command of 4,000,000 calls (the most
// one carries): the listing stops between the calls, as between the top level's commands, not at
// the command's end, and says so with its failing status. The signal comes once the listing
// shows the first call.
TEST(DumpReplayListing, StopsInsideARunOfNestedCallsAtAQuitSignal) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    constexpr int calls = 4000000;
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    // The start, the calls (each a key read, 8 bytes), then the command they were made ahead of.
    stream_builder stream;
    stream.i(ct_start).i(ct_nested_calls).i(8 * calls);
    for (int call = 0; call < calls; ++call) stream.i(ct_get_key_state).i(0);
    stream.i(ct_get_key_state).i(1);
    dir.write("replay.rpl", stream.bytes());
    const long long first_call = 16;
    const long long last_call = first_call + 8LL * (calls - 1);
    std::string output;
    const int status =
        drive(dir, {"wait:" + std::to_string(first_call) + ",get_key_state", "signal:TERM"}, output,
              "-transparent " + dump_arguments);
    const std::string trace = game_trace(dir);
    const std::string end = trace.substr(trace.size() - std::min<size_t>(trace.size(), 2000));
    EXPECT_EQ(status, 255) << end;
    EXPECT_THAT(end, HasSubstr("! main: -dumpreplay stopped by a quit signal; the listing is cut "
                               "short\n"));
    // Searched for rather than matched: a listing that ran on holds 80 MB.
    for (const long long after_the_stop : {last_call, last_call + 8})
        EXPECT_EQ(output.find("\n" + std::to_string(after_the_stop) + ",get_key_state\n"),
                  std::string::npos)
            << after_the_stop;
    EXPECT_FALSE(std::filesystem::exists(dir.file("replay.rpl.raw")));
}

}  // namespace
