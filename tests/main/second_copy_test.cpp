// A second copy of the game started on a per-user folder that a running copy holds: every
// start of the program, the one-shot tools and -help included, names the two folders it found
// and says why on one "*" line on standard output, ends with status 255 and leaves the first
// copy's trace log and save files alone. The lock lives in the folder: deleted, it is gone.
#include "guide_text.h"
#include "driven_game.h"
#include "shell/user_folder_lock.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

TEST(SecondCopy, IsRefusedBeforeTheTraceLogAndTheSaveRecovery) {
    temp_folder dir;
    const std::string user = dir.file("xdg") + "/Ossaway/2002/";
    dir.write("xdg/Ossaway/2002/trace.txt", "- the first copy's line\n");
    // A leftover part, which a start that owned the folder would clear away.
    dir.write("xdg/Ossaway/2002/savegame1.dat.part", "half a save");
    dir.write("list.txt", "list.txt\n");
    user_folder_lock first;
    ASSERT_EQ(first.take(user), user_folder_lock::outcome::taken);

    for (const char* arguments :
         {"-skip-starter -windowed", "-validate", "-glob list.txt", "-help"}) {
        const std::string command =
            "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" + dir.file("xdg") +
            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" OSSAWAY_EXECUTABLE "' " + arguments +
            " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_EQ(WEXITSTATUS(status), 255) << arguments;
        const std::string out = dir.read("out.txt");
        std::istringstream in(out);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // The archives are read from the working folder, named by nothing.
        ASSERT_EQ(lines.size(), 3u) << arguments << "\n" << out;
        EXPECT_EQ(lines[0], "- folders open: data folder: ") << arguments;
        EXPECT_EQ(lines[1], "- folders open: user folder: " + user) << arguments;
        EXPECT_THAT(lines[2], testing::StartsWith("* main fatal: another copy of the game is "
                                                  "running with the per-user folder " +
                                                  user))
            << arguments;
        EXPECT_EQ(dir.read("err.txt"), "") << arguments;
        EXPECT_EQ(dir.read("xdg/Ossaway/2002/trace.txt"), "- the first copy's line\n");
        EXPECT_EQ(dir.read("xdg/Ossaway/2002/savegame1.dat.part"), "half a save");
        EXPECT_FALSE(std::filesystem::exists(dir.file("temp.glob"))) << arguments;
    }
}

// The lock is a file in the folder: a folder deleted under a running copy takes the lock with
// it, and the next start makes the folder anew and runs.
TEST(SecondCopy, RunsWhenTheFirstCopysFolderWasDeleted) {
    temp_folder dir;
    const std::string user = dir.file("xdg") + "/Ossaway/2002/";
    std::filesystem::create_directories(user);
    user_folder_lock first;
    ASSERT_EQ(first.take(user), user_folder_lock::outcome::taken);
    std::filesystem::remove_all(user);

    const run_result help = run_ossaway(dir, "-help");
    EXPECT_EQ(help.exit_code, 0) << help.output;
    EXPECT_THAT(help.output, Not(HasSubstr("another copy")));
    EXPECT_TRUE(std::filesystem::exists(user + user_folder_lock::file_name));
    // The folder's new lock is free again once that start has ended.
    user_folder_lock third;
    EXPECT_EQ(third.take(user), user_folder_lock::outcome::taken);
}

// The README says what the refused copy writes and where the lock holds.
TEST(SecondCopyDocs, SayTheThreeLinesAndThatTheLockGoesWithItsFolder) {
    const std::string readme = folded_readme();
    EXPECT_THAT(readme, HasSubstr("writes three lines to standard output"));
    EXPECT_THAT(readme, HasSubstr("\"- folders open: user folder: <folder>\")"));
    EXPECT_THAT(readme, HasSubstr("and exits with status 255"));
    EXPECT_THAT(readme, HasSubstr("The lock holds only while the folder stays"));
}
