// A named pipe where options.txt belongs: the game must not wait for a writer at its other end
// (no window would ever open); it names the pipe on one line, plays with the defaults and
// leaves the pipe in place rather than saving a file of defaults over it.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

TEST(NotRegularOptions, APipeIsNamedLeftInPlaceAndTheRunPlaysWithTheDefaults) {
    temp_folder dir;
    copy_sample_archives(dir);
    fs::create_directories(dir.file("xdg/Ossaway/2002"));
    const std::string options = dir.file("xdg/Ossaway/2002/options.txt");
    ASSERT_EQ(::mkfifo(options.c_str(), 0600), 0);

    // Without a display the game ends at its screen, after it has read and saved the options.
    // A game held in open() would never get there: the bound kills it, and the test fails.
    const run_result run =
        run_ossaway(dir, "-skip-starter", "", as_a_player() + "timeout -s KILL 240 ");
    ASSERT_THAT(run.output, HasSubstr("- main: saving options\n"));
    const std::string line = "! options load warning: couldn't read ``" + options +
                             "'' (is not a regular file); playing with the default options, "
                             "and the file is left as it is";
    const std::vector<std::string> lines = split_lines(run.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("- --- screen res (800,600) fullscreen? 0\n"));

    EXPECT_TRUE(fs::is_fifo(options));
    EXPECT_FALSE(fs::exists(options + ".part"));
}

}  // namespace
