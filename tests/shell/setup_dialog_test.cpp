// A smoke test of the real setup dialog under Xvfb: the frame is built with its controls
// showing the options, Play saves them, and closing the window saves and sets quit_flag.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/options.h"
#include "shell/setup_app.h"
#include "shell/setup_dialog.h"
#include "shell_fixture.h"
#include "support/temp_folder.h"
#include "util/filehelp.h"

namespace {

TEST(SetupDialog, BuildsShowsTheOptionsAndSavesOnPlayAndClose) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    temp_folder folder;
    options_struct settings;
    process_values values;  // after the settings: `options` is put back before they go
    keep_shell_globals(values);
    user_folder = folder.path().string() + "/";
    settings.screen_res = "1024X768";
    settings.music_volume = 0.5;
    settings.keyboard_layout_type = "azerty";
    settings.cur_saveslot = 3;
    values.set(options, &settings);

    int argc = 1;
    char name[] = "test_shell";
    char* argv[] = {name, nullptr};
    ASSERT_TRUE(wxEntryStart(argc, argv));
    EXPECT_NE(dynamic_cast<starter_app*>(wxTheApp), nullptr);

    starter::setoptions* window = new starter::setoptions;
    window->Show(true);
    EXPECT_EQ(window->GetTitle(), "Ossaway - Setup Options");
    EXPECT_EQ(window->video_modes(), list_video_modes());
    setup_choices shown = window->read_controls();
    EXPECT_EQ(window->video_modes()[shown.video_mode], "1024x768");
    EXPECT_EQ(shown.music_slider, 50);
    EXPECT_EQ(shown.keyboard, 1);
    EXPECT_NE(window->FindWindow(starter::setoptions::id_play), nullptr);
    EXPECT_NE(window->FindWindow(starter::setoptions::id_show_folder), nullptr);

    wxCommandEvent play(wxEVT_BUTTON, starter::setoptions::id_play);
    window->ProcessWindowEvent(play);
    EXPECT_FALSE(quit_flag);
    EXPECT_EQ(settings.screen_res, "1024x768");
    EXPECT_EQ(settings.keyboard_layout_type, "azerty");
    EXPECT_EQ(settings.cur_saveslot, 3);
    EXPECT_TRUE(fexist(user_folder + "options.txt"));
    wxTheApp->ProcessIdle();

    // A saved size the display lacks selects no mode, and Play keeps it as it was.
    settings.screen_res = "1234x777";
    window = new starter::setoptions;
    EXPECT_EQ(window->read_controls().video_mode, -1);
    window->ProcessWindowEvent(play);
    EXPECT_EQ(settings.screen_res, "1234x777");
    wxTheApp->ProcessIdle();

    settings.music_volume = 0.2;
    window = new starter::setoptions;
    window->Close(true);
    EXPECT_TRUE(quit_flag);
    EXPECT_DOUBLE_EQ(settings.music_volume, 0.2);
    wxTheApp->ProcessIdle();

    wxEntryCleanup();
    SDL_Quit();
    values.restore();
}

}  // namespace
