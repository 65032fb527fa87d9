// A prompt a script writes without a line end (io.write("name? ")) shows on the player's terminal
// before the game waits for the answer: a read of standard input, or a flush, writes out the
// script's unfinished line, which the log's queue otherwise holds until its end or the frame's.
// The game reads its answer from the terminal it writes to, which the test types into only once
// it has seen the prompt there; each row is a game of its own, steered by what the terminal
// shows, never by a time but the bound of a failing run.
#include "driven_game.h"
#include "game_on_fifo.h"
#include "support/temp_folder.h"
#include "title_game.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using testing::HasSubstr;

namespace {

struct row {
    const char* name;
    const char* ask;  // Lua that writes the prompt and sets `answer`
    bool error_with_output;
    bool answer_in_a_file;  // else typed on the terminal
};

void PrintTo(const row& r, std::ostream* out) {
    *out << r.name;
}

class StandardInputPrompt : public testing::TestWithParam<row> {};

TEST_P(StandardInputPrompt, ShowsBeforeTheGameWaitsForTheAnswer) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    const row& r = GetParam();
    temp_folder dir;
    write_title_game(dir, std::string("    if update ~= 2 then return end\n"
                                      "    local answer\n    ") +
                              r.ask +
                              "\n"
                              "    io.write('- game: hello ', tostring(answer), '\\n')\n"
                              "    exit()");
    game_on_fifo game(dir, game_output::terminal);
    ASSERT_TRUE(game.opened());
    if (r.error_with_output) game.error_with_output();
    game.input_from_output();
    game.start();
    std::string got;
    // The game waits for the answer within its update: the prompt shows now, or never.
    const bool prompted = game.wait_until(
        [&] {
            got += game.read();
            return got.find("name? ") != std::string::npos;
        },
        30);
    EXPECT_TRUE(prompted) << "the terminal shows no prompt; its last bytes: "
                          << got.substr(got.size() - std::min<std::size_t>(got.size(), 200));
    // Answered all the same, so that a failing game ends.
    if (r.answer_in_a_file) {
        dir.write("answer.part", "bob\n");
        std::filesystem::rename(dir.file("answer.part"), dir.file("answer.txt"));
    } else {
        EXPECT_TRUE(game.write_input("bob\n"));
    }
    while (game.running()) got += game.read_as_it_comes();
    ASSERT_EQ(game.finish(), 0) << dir.read("script.txt");
    got += game.read();
    // The prompt and the answer on one line, as the script wrote them.
    EXPECT_THAT(got, HasSubstr("\nname? - game: hello bob\n"));
}

const row rows[] = {
    {"ReadWithoutAFlush", "io.write('name? ') answer = io.read()", false, false},
    {"LinesWithoutAFlush", "io.write('name? ') for line in io.lines() do answer = line break end",
     false, false},
    // Standard error in the same file: one queue holds the line, whichever stream wrote it.
    {"StandardInputsLinesAfterAPromptOnStandardError",
     "io.stderr:write('name? ') for line in io.stdin:lines() do answer = line break end", true,
     false},
    // A flush alone, before a wait that reads no standard input.
    {"FlushThenAWaitForAFile",
     "io.write('name? ') io.stdout:flush()\n"
     "    while not exists('answer.txt') do end\n"
     "    answer = io.open('answer.txt'):read()",
     false, true},
};

INSTANTIATE_TEST_SUITE_P(StandardInputPrompt, StandardInputPrompt, testing::ValuesIn(rows),
                         [](const testing::TestParamInfo<row>& info) { return info.param.name; });

}  // namespace
