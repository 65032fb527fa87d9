// A quit signal that comes while a script's os.execute runs a program ends the game after the
// program, with its closing save. SIGINT sent to the game alone (kill, timeout, a launcher's
// stop) is such a quit, although the C library's system() would ignore it in the game meanwhile.
// A terminal's Ctrl-C goes to the game and to the program alike: the program's end by it is the
// player's quit, and one quit only, so that the shut-down's waits run as after any first quit.
// The shut-down's grace counts from the frame that takes the quit, however long the program ran.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driven_game.h"
#include "quit_game.h"
#include "support/temp_folder.h"

namespace {

const std::string trace_file = "xdg/Ossaway/2002/trace.txt";
const std::string program_interrupted =
    "- main: a script's program ended by SIGINT, taken as the player's quit\n";

// A close that reads a program's output a while: a second quit would cut that wait at once.
const std::string close_reading_a_program =
    "local program = io.popen('sleep 0.6; echo one; echo two') "
    "local all = program:read('*a') program:close() "
    "WARN('game: got ' .. (all and all:gsub('\\n', ',') or 'nil'))";
const std::string close_answer = "! game: got one,two,\n";

TEST(QuitInAProgram, CtrlCWhileOsExecuteRunsEndsTheGameAfterTheProgram) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    // The program says when it runs, so that the signal comes while the game waits on it.
    write_quit_game(dir, "report(os.execute(\"echo '- game: program runs'; sleep 30\"))",
                    close_reading_a_program);
    std::string output;
    // The game leads a process group of its own, as a terminal's foreground job does, and the
    // signal goes to the whole group.
    const int status = drive(dir, {"wait:- game: program runs", "group:INT", ends_soon}, output, "",
                             "", "", "setsid");
    print_end_time(output);
    const std::string trace = dir.read(trace_file);
    // Said as the program ends, before os.execute answers its status: ended by SIGINT (2).
    const size_t taken = trace.find(program_interrupted);
    ASSERT_NE(taken, std::string::npos) << trace;
    EXPECT_NE(trace.find("! game: answered 2\n", taken), std::string::npos) << trace;
    expect_quit_with_closing_save(dir, status, close_answer);
    EXPECT_THAT(folded_readme(),
                testing::HasSubstr("one quit with the SIGINT the game got, so that the "
                                   "shut-down's waits run as after any first quit signal"));
}

// The program runs on 4 s past the signal, longer than the shut-down's grace: the grace counts
// from the frame that takes the quit, after the program, so the close still gets its whole answer.
TEST(QuitInAProgram, SigintToTheGameAloneEndsItAfterTheProgramWithTheWholeGrace) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    // The program's 4 s start once the test makes the file "go", after the signal went to the
    // game.
    write_quit_game(dir,
                    "report(os.execute(\"echo '- game: program runs'; "
                    "until [ -e go ]; do sleep 0.05; done; sleep 4\"))",
                    close_reading_a_program);
    std::string output;
    const int status =
        drive(dir, {"wait:- game: program runs", "signal:INT", "touch:go", ends_soon}, output);
    print_end_time(output);
    const std::string trace = dir.read(trace_file);
    // The program ended as it does, and the quit came after it.
    const size_t answered = trace.find("! game: answered 0\n");
    ASSERT_NE(answered, std::string::npos) << trace;
    EXPECT_NE(trace.find("- main: got sdl quit command, exiting...\n", answered), std::string::npos)
        << trace;
    EXPECT_EQ(trace.find(program_interrupted), std::string::npos) << trace;
    expect_quit_with_closing_save(dir, status, close_answer);
    EXPECT_THAT(folded_readme(),
                testing::HasSubstr("so SIGTERM, SIGINT and SIGHUP sent to the game alone (`kill "
                                   "-INT`, `timeout -s INT`, a launcher's stop) end it after the "
                                   "program, with its closing save and status 0"));
    EXPECT_THAT(folded_readme(),
                testing::HasSubstr("The 3 s count from the frame in which the game takes the quit "
                                   "(its \"- main: got sdl quit command\" line), not from the "
                                   "signal"));
    const std::string shipping = folded_section("## Packing and shipping a game");
    EXPECT_THAT(shipping, testing::HasSubstr("a SIGTERM, SIGINT or SIGHUP that comes meanwhile "
                                             "ends the game after the program"));
    EXPECT_THAT(shipping, testing::HasSubstr("The 3 s count from the frame in which the game "
                                             "takes the quit"));
}

}  // namespace
