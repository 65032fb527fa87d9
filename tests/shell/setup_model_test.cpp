// The setup dialog's model without a display: the mode filter, the sliders and the round
// trip of the options through the dialog's controls.
#include "shell/setup_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "SDL.h"
#include "shell/options.h"
#include "shell/show_in_folder.h"
#include "support/temp_folder.h"

namespace {

// Modes under 800 wide or 600 high are dropped, here 720x576 and 768x1024, and the rest keep their
// order as "WxH" text.
TEST(SetupModel, ModeFilterKeepsTallAndWideEnoughModes) {
    const std::vector<std::pair<int, int>> modes = {{1280, 1024}, {720, 576}, {1024, 768},
                                                    {768, 1024},  {800, 600}, {1024, 600}};
    EXPECT_EQ(filter_video_modes(modes),
              (std::vector<std::string>{"1280x1024", "1024x768", "800x600", "1024x600"}));
    EXPECT_TRUE(filter_video_modes({{640, 480}, {600, 800}}).empty());
    const std::vector<std::string> common = filter_video_modes(common_video_modes());
    EXPECT_EQ(common.size(), common_video_modes().size());  // every offered mode passes
    EXPECT_EQ(common.back(), "800x600");
}

TEST(SetupModel, AnySizeOffersTheCommonModes) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The dummy driver answers SDL_ListModes with -1, meaning any size is allowed;
    // list_video_modes then offers the filtered common modes instead of sizes read from the
    // display.
    ASSERT_EQ(SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL | SDL_HWSURFACE),
              reinterpret_cast<SDL_Rect**>(-1));
    EXPECT_EQ(list_video_modes(), filter_video_modes(common_video_modes()));
    SDL_Quit();
}

TEST(SetupModel, ModeSelectionIgnoresLetterCase) {
    const std::vector<std::string> modes = {"1280x1024", "1024x768", "800x600"};
    // The match gives the index in the list; a size that is not listed, or an empty list, gives
    // -1.
    EXPECT_EQ(find_video_mode(modes, "1024X768"), 1);
    EXPECT_EQ(find_video_mode(modes, "800x600"), 2);
    EXPECT_EQ(find_video_mode(modes, "640x480"), -1);
    EXPECT_EQ(find_video_mode({}, "800x600"), -1);
}

// A saved size the display lacks is kept: the list selects nothing, and Play writes the
// saved size back as it was, never a mode the player did not choose.
TEST(SetupModel, ASavedSizeTheDisplayLacksSelectsNothingAndIsKept) {
    const struct {
        std::vector<std::string> modes;
        const char* saved;
        int selected;
    } rows[] = {
        {{"3840x2160"}, "800x600", -1},
        {{"1920x1080", "1280x1024", "1024x768"}, "1366x768", -1},
        {{"1920x1080", "1024x768"}, "1024X768", 1},
        {{}, "800x600", -1},
    };
    for (const auto& r : rows) {
        options_struct o;
        o.screen_res = r.saved;
        const setup_choices c = choices_from_options(o, r.modes);
        EXPECT_EQ(c.video_mode, r.selected) << r.saved;
        // A selection of -1 leaves screen_res untouched, while a found one writes the list's
        // spelling, so "1024X768" comes back as "1024x768".
        apply_choices(c, r.modes, o);
        EXPECT_EQ(o.screen_res, r.selected < 0 ? std::string(r.saved) : r.modes[r.selected])
            << r.saved;
    }
}

TEST(SetupModel, VolumeSliders) {
    // Volumes are held to the range 0 to 1, then multiplied by 100 and cut down rather than
    // rounded: 0.2899 gives 28, 1.5 gives 100, -0.2 gives 0, and NaN gives 0.
    const std::pair<double, int> rows[] = {{0.5, 50},    {1.5, 100}, {-0.2, 0},
                                           {0.2899, 28}, {1.0, 100}, {std::nan(""), 0}};
    for (const auto& [volume, slider] : rows) EXPECT_EQ(volume_to_slider(volume), slider) << volume;
    EXPECT_DOUBLE_EQ(slider_to_volume(37), 0.37);
}

TEST(SetupModel, OptionsRoundTripThroughTheControls) {
    const std::vector<std::string> modes = {"1280x1024", "1024x768"};
    options_struct o;
    o.screen_res = "1024X768";
    o.music_volume = 0.2899;
    o.sound_flag = false;
    o.keyboard_layout_type = "AZERTY";
    o.player_invincible = true;
    o.cur_saveslot = 3;
    o.hw_mouse_flag = true;
    o.texture_downscaler_power = 2;
    setup_choices c = choices_from_options(o, modes);
    EXPECT_EQ(c.video_mode, 1);
    EXPECT_EQ(c.music_slider, 28);
    EXPECT_EQ(c.sound_slider, 100);
    EXPECT_FALSE(c.sound);
    // "AZERTY" in capitals does not match, so the keyboard choice falls to 0, which apply_choices
    // later writes as "qwerty".
    EXPECT_EQ(c.keyboard, 0);
    EXPECT_TRUE(c.player_invincible);

    c.music_slider = 37;
    c.enable_quickdraw = true;
    apply_choices(c, modes, o);
    EXPECT_EQ(o.screen_res, "1024x768");
    EXPECT_DOUBLE_EQ(o.music_volume, 0.37);
    EXPECT_DOUBLE_EQ(o.sound_volume, 1.0);
    EXPECT_EQ(o.keyboard_layout_type, "qwerty");
    EXPECT_TRUE(o.enable_quickdraw && o.player_invincible && !o.sound_flag);
    // Options with no control, such as the save slot, the hardware mouse and the downscaler power,
    // pass through apply_choices unchanged.
    EXPECT_EQ(o.cur_saveslot, 3);
    EXPECT_TRUE(o.hw_mouse_flag);
    EXPECT_EQ(o.texture_downscaler_power, 2);

    c.keyboard = 1;
    // With no mode selected, the screen size already in the options is kept as it stands.
    c.video_mode = -1;
    o.screen_res = "640x480";
    apply_choices(c, modes, o);
    EXPECT_EQ(o.keyboard_layout_type, "azerty");
    EXPECT_EQ(o.screen_res, "640x480");
    // With no modes at all the shown placeholder entry maps to nothing.
    c.video_mode = 0;
    apply_choices(c, {}, o);
    EXPECT_EQ(o.screen_res, "640x480");
}

TEST(SetupModel, LaunchPassesThePathAsOneArgumentWithoutAShell) {
    temp_folder folder;
    const std::string odd = folder.file("a b;touch c$(x)'\"");
    // The path holds a space, a semicolon, $( ) and both kinds of quote; a shell would split it
    // and also run touch on c, so c not appearing shows the arguments went straight to the
    // program.
    ASSERT_TRUE(launch_detached({"touch", odd}));
    // The child runs detached, so the test polls every 20 ms, for up to 60 seconds, until the file
    // appears.
    for (int waited = 0; waited < 60000 && !std::filesystem::exists(odd); waited += 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(odd));
    EXPECT_FALSE(std::filesystem::exists(folder.file("c")));
    // A program that cannot be run is told apart, so the caller can say so.
    EXPECT_FALSE(launch_detached({"no-such-program-anywhere"}));
    // An empty argument list has no program to run and is refused the same way.
    EXPECT_FALSE(launch_detached({}));
}

}  // namespace
