// The sample game ended without Escape: closing the window (the close box, a logout and
// SIGTERM all reach the game as SDL's quit event) keeps the game in its slot, and a save
// that fails is said, after which the game goes on. Each run waits for the game's own lines,
// never for a time.
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

using testing::HasSubstr;
using testing::Not;

namespace {

class GameClose : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string tool : {"xdotool", "Xvfb", "flock"})
            if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is needed to drive the game";
        const std::filesystem::path packed = OSSAWAY_RUN_FOLDER;
        for (const char* archive : {"data.glob", "world.glob", "music.glob"})
            std::filesystem::copy_file(packed / archive, dir.path() / archive);
    }

    // Runs a new game in slot 1 up to the explore mode, then `steps`; the exit status.
    int play_new_game(std::initializer_list<const char*> steps) {
        // Each run starts its own X server; the lock keeps two from taking one display.
        std::string command = "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" +
                              dir.file("xdg") +
                              "' SDL_AUDIODRIVER=dummy flock /tmp/ossaway-game-run.lock "
                              "'" OSSAWAY_WITH_DISPLAY "' '" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE
                              "' . -skip-starter -windowed -- "
                              "'wait:- game: title open' key:Return 'wait:- game: story open' "
                              "key:Return 'wait:- game: story shown' key:Return "
                              "'wait:- game: explore open'";
        for (const char* step : steps) command += std::string(" '") + step + "'";
        const int status = std::system(command.c_str());
        output = dir.read("out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1000;
    }

    std::string slot_path() const { return dir.file("xdg/Ossaway/2002/savegame1.dat"); }

    temp_folder dir;
    std::string output;
};

TEST_F(GameClose, ClosingTheWindowMidGameSavesTheGame) {
    ASSERT_EQ(play_new_game({"signal:TERM"}), 0) << output;
    EXPECT_THAT(output, HasSubstr("- main: got sdl quit command, exiting..."));
    const size_t closed = output.find("- game: explore close");
    ASSERT_NE(closed, std::string::npos) << output;
    EXPECT_NE(output.find("- game: Game saved in slot 1", closed), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::exists(slot_path()));
}

TEST_F(GameClose, AFailedSaveIsSaidAndTheGameGoesOn) {
    // A folder where the slot's ".part" file goes: no save of slot 1 can be written.
    std::filesystem::create_directories(slot_path() + ".part");
    ASSERT_EQ(play_new_game({"key:Escape", "wait:- game: Save failed: slot 1 could not be written",
                             "down:Right", "wait:- game: walk RIGHT from", "up:Right",
                             "wait:- game: stop RIGHT at", "signal:TERM"}),
              0)
        << output;
    // The game ended from the signal, not from a quit after the save, and said nothing false.
    EXPECT_THAT(output, HasSubstr("- main: got sdl quit command, exiting..."));
    EXPECT_THAT(output, Not(HasSubstr("Game saved")));
    const size_t closed = output.find("- game: explore close");
    ASSERT_NE(closed, std::string::npos) << output;
    EXPECT_NE(output.find("- game: Save failed: slot 1 could not be written", closed),
              std::string::npos)
        << output;
    EXPECT_FALSE(std::filesystem::exists(slot_path()));
}

}  // namespace
