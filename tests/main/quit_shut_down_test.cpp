// A quit signal's shut-down runs as the shut-down after exit() does: the close's calls get their
// whole answers, a program's output read and a large write into a program taken, and the
// closing save follows. A close that waits on what never comes (a silent standard input) is
// still ended, 3 s after the signal or at once at a second one, and saves after it. Each run
// waits for the game's own lines, never for a time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "driven_game.h"
#include "quit_game.h"
#include "support/temp_folder.h"

namespace {

// A call in the close that waits on a program a while (longer than the ticks that end a wait
// in play take to come), and what it says when it got its whole answer.
struct close_call {
    const char* name;
    const char* close;
    const char* answer;
};

void PrintTo(const close_call& call, std::ostream* out) {
    *out << call.name;
}

const close_call close_calls[] = {
    {"Lines",
     "local got = {} "
     "for line in io.popen('sleep 0.6; echo one; echo two'):lines() do got[#got + 1] = line end "
     "WARN('game: got ' .. table.concat(got, ','))",
     "! game: got one,two\n"},
    {"ReadAll",
     "local program = io.popen('sleep 0.6; echo one; echo two') "
     "local all = program:read('*a') program:close() "
     "WARN('game: got ' .. (all and all:gsub('\\n', ',') or 'nil'))",
     "! game: got one,two,\n"},
    // Sixteen times what a pipe holds, so the write waits on the program's reads.
    {"WriteOfAMegabyte",
     "local program = io.popen('sleep 0.6; cat > written.bin', 'w') "
     "local wrote = program:write(string.rep('x', 1048576)) local closed = program:close() "
     "report(wrote, closed, io.open('written.bin', 'rb'):seek('end'))",
     "! game: answered true, true, 1048576\n"},
};

// How the game is ended once it plays: a quit signal, or the script's own exit(), whose
// shut-down gives the answers that a quit's must give too.
const std::vector<std::string> endings = {"TERM", "INT", "HUP", "Exit"};

class QuitSignalsShutDown : public testing::TestWithParam<std::tuple<close_call, std::string>> {
  protected:
    void SetUp() override {
        if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    }
    temp_folder dir;
};

TEST_P(QuitSignalsShutDown, CloseGetsWhatExitGivesAndSaves) {
    const auto& [call, ending] = GetParam();
    const bool by_exit = ending == "Exit";
    write_quit_game(dir, by_exit ? "WARN('game: playing') exit()" : "WARN('game: playing')",
                    call.close);
    std::vector<std::string> steps = {"wait:! game: playing"};
    if (!by_exit) steps.push_back("signal:" + ending);
    steps.push_back(ends_soon);
    std::string output;
    const int status = drive(dir, steps, output);
    print_end_time(output);
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    ASSERT_EQ(status, 0) << trace;
    const size_t answered = trace.find(call.answer);
    ASSERT_NE(answered, std::string::npos) << trace;
    EXPECT_NE(trace.find("! game: saved true\n", answered), std::string::npos) << trace;
    EXPECT_TRUE(std::filesystem::exists(dir.file("xdg/Ossaway/2002/savegame1.dat")));
    if (!by_exit) expect_quit_with_closing_save(dir, status, call.answer);
}

INSTANTIATE_TEST_SUITE_P(
    QuitSignal, QuitSignalsShutDown,
    testing::Combine(testing::ValuesIn(close_calls), testing::ValuesIn(endings)),
    [](const testing::TestParamInfo<std::tuple<close_call, std::string>>& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param);
    });

// A close that reads a standard input where nothing comes, as a terminal where nothing is
// typed: the quit's shut-down does not wait on it for good.
struct held_close {
    const char* name;
    std::vector<std::string> after_the_first_signal;  // the driver's steps
};

void PrintTo(const held_close& held, std::ostream* out) {
    *out << held.name;
}

const held_close held_closes[] = {
    // Cut 3 s after the signal.
    {"EndsSoonAfter", {}},
    // Cut at once: the player asked again.
    {"EndsAtASecondSignal", {"wait:! game: reading in the close", "signal:TERM"}},
};

class QuitSignalHeldShutDown : public testing::TestWithParam<held_close> {};

TEST_P(QuitSignalHeldShutDown, EndsTheReadAndSavesAfterIt) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_quit_game(dir, "WARN('game: playing')",
                    "WARN('game: reading in the close') report(io.read('*l'))");
    std::vector<std::string> steps = {"wait:! game: playing", "signal:TERM"};
    for (const std::string& step : GetParam().after_the_first_signal) steps.push_back(step);
    steps.push_back(ends_soon);
    std::string output;
    const int status = drive(dir, steps, output, "", "", "", OSSAWAY_HELD_STREAMS " input --");
    print_end_time(output);
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    const size_t reading = trace.find("! game: reading in the close\n");
    ASSERT_NE(reading, std::string::npos) << trace;
    const std::string interrupted = "! game: answered nil, Interrupted system call";
    EXPECT_NE(trace.find(interrupted, reading), std::string::npos) << trace;
    expect_quit_with_closing_save(dir, status, interrupted);
}

INSTANTIATE_TEST_SUITE_P(QuitSignal, QuitSignalHeldShutDown, testing::ValuesIn(held_closes),
                         [](const testing::TestParamInfo<held_close>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
