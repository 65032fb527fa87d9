// A second copy of the game started on a per-user folder that a running copy holds: every
// start of the program, the one-shot tools included, says why on one "*" line on standard
// output, ends with a non-zero status and leaves the first copy's trace log and save files
// alone.
#include "shell/user_folder_lock.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

using testing::HasSubstr;

TEST(SecondCopy, IsRefusedBeforeTheTraceLogAndTheSaveRecovery) {
    temp_folder dir;
    const std::string user = dir.file("xdg") + "/Ossaway/2002/";
    dir.write("xdg/Ossaway/2002/trace.txt", "- the first copy's line\n");
    // A leftover part, which a start that owned the folder would clear away.
    dir.write("xdg/Ossaway/2002/savegame1.dat.part", "half a save");
    dir.write("list.txt", "list.txt\n");
    user_folder_lock first;
    ASSERT_EQ(first.take(user), user_folder_lock::outcome::taken);

    for (const char* arguments : {"-skip-starter -windowed", "-validate", "-glob list.txt"}) {
        const std::string command =
            "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" + dir.file("xdg") +
            "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" OSSAWAY_EXECUTABLE "' " + arguments +
            " > out.txt 2> err.txt";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << arguments;
        EXPECT_NE(WEXITSTATUS(status), 0) << arguments;
        const std::string out = dir.read("out.txt");
        std::istringstream lines(out);
        int errors = 0;
        for (std::string line; std::getline(lines, line);) errors += line.rfind("* ", 0) == 0;
        EXPECT_EQ(errors, 1) << arguments << "\n" << out;
        EXPECT_THAT(out, HasSubstr("* main fatal: another copy of the game is running with the "
                                   "per-user folder " +
                                   user))
            << arguments;
        EXPECT_EQ(dir.read("err.txt"), "") << arguments;
        EXPECT_EQ(dir.read("xdg/Ossaway/2002/trace.txt"), "- the first copy's line\n");
        EXPECT_EQ(dir.read("xdg/Ossaway/2002/savegame1.dat.part"), "half a save");
        EXPECT_FALSE(std::filesystem::exists(dir.file("temp.glob"))) << arguments;
    }
}
