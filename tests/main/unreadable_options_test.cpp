// An options.txt that the player's account cannot read: the game names it on one line with the
// system's reason, plays with the defaults and leaves the file as it is, since it cannot know
// what a write would drop. The game runs as a player would, without root's rights over files.
#include "driven_game.h"
#include "guide_text.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

TEST(UnreadableOptions, AreNamedKeptAndTheRunPlaysWithTheDefaults) {
    temp_folder dir;
    copy_sample_archives(dir);
    const std::string held = "music_volume=0.2500\nscreen_res=700x500\n";
    fs::create_directories(dir.file("xdg/Ossaway/2002"));
    dir.write("xdg/Ossaway/2002/options.txt", held);
    const fs::path options = dir.file("xdg/Ossaway/2002/options.txt");
    fs::permissions(options, fs::perms::none);

    // Without a display the game ends at its screen, after it has read and saved the options.
    const run_result run = run_ossaway(dir, "-skip-starter", "", as_a_player());
    ASSERT_THAT(run.output, HasSubstr("- main: saving options\n"));
    const std::string line = "! options load warning: couldn't read ``" + options.string() +
                             "'' (Permission denied); playing with the default options, and "
                             "the file is left as it is";
    const std::vector<std::string> lines = split_lines(run.output);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << run.output;
    EXPECT_THAT(run.output, HasSubstr("- --- screen res (800,600) fullscreen? 0\n"));

    EXPECT_EQ(fs::status(options).permissions(), fs::perms::none);
    fs::permissions(options, fs::perms::owner_read);
    EXPECT_EQ(dir.read("xdg/Ossaway/2002/options.txt"), held);
    EXPECT_FALSE(fs::exists(options.string() + ".part"));

    const std::string readme = folded_readme();
    EXPECT_THAT(readme,
                HasSubstr("An options.txt that is there but cannot be read (its read permission "
                          "taken away, a folder of that name) is named on one \"!\" line with "
                          "the system's reason"));
    EXPECT_THAT(readme, HasSubstr("The game then plays with the defaults and does not write over "
                                  "what it could not read: the file keeps its bytes"));
    EXPECT_THAT(readme, HasSubstr("give it its read permission again (`chmod u+rw options.txt` "
                                  "in the per-user folder)"));
}

}  // namespace
