// A terminal's Ctrl-C goes to the game and to the program that a script's os.execute runs, and
// the C library ignores it in the game meanwhile: the program's end by it is the player's quit,
// and the game ends after the program, with its closing save.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "driven_game.h"
#include "quit_game.h"
#include "support/temp_folder.h"

namespace {

TEST(QuitInAProgram, CtrlCWhileOsExecuteRunsEndsTheGameAfterTheProgram) {
    if (!can_drive()) GTEST_SKIP() << "xdotool, Xvfb and flock are needed to drive the game";
    temp_folder dir;
    // The program says when it runs, so that the signal comes while the game waits on it.
    write_quit_game(dir, "report(os.execute(\"echo '- game: program runs'; sleep 30\"))");
    std::string output;
    // The game leads a process group of its own, as a terminal's foreground job does, and the
    // signal goes to the whole group.
    const int status = drive(dir, {"wait:- game: program runs", "group:INT", ends_soon}, output, "",
                             "", "", "setsid");
    print_end_time(output);
    const std::string trace = dir.read("xdg/Ossaway/2002/trace.txt");
    // Said as the program ends, before os.execute answers its status: ended by SIGINT (2).
    const size_t taken =
        trace.find("- main: a script's program ended by SIGINT, taken as the player's quit\n");
    ASSERT_NE(taken, std::string::npos) << trace;
    EXPECT_NE(trace.find("! game: answered 2\n", taken), std::string::npos) << trace;
    expect_quit_with_closing_save(dir, status);
}

}  // namespace
