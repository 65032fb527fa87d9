/*
 * Checks that the shell's global settings, flags and pointers hold their start values before any
 * start-up step runs, and that the usage e-mail and clear-colour setters keep their own copies.
 */
#include "shell/globals.h"
#include "render/screen_geometry.h"

#include <gtest/gtest.h>

// Start-up relies on these values being in place before its first step.
TEST(Globals, StartValuesBeforeStartUp) {
    EXPECT_EQ(get_user_folder(), "");
    EXPECT_EQ(get_data_folder(), "");
    EXPECT_EQ(get_track_usage_email(), "");
    EXPECT_EQ(get_clear_color(), (vecco<float, 4>(0.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(frame_dump_id, 1000000);
    EXPECT_EQ(playback_time_factor, 1.0);
    EXPECT_EQ(screen.ui_scale, 1.0);
    EXPECT_EQ(mixer_freq, 0.0);
    EXPECT_TRUE(shadows_flag);
    EXPECT_FALSE(quit_flag || reset_flag || reload_flag || framepause_flag || gl_select_flag ||
                 cloudsonly_flag || goslow_flag || is_playback || screenshot_dumping ||
                 frame_dumping || dumpaudio_flag || sfx_flag || music_flag);
    EXPECT_EQ(options, nullptr);
    EXPECT_EQ(loader, nullptr);
    EXPECT_EQ(control, nullptr);
    EXPECT_EQ(script_state, nullptr);
    EXPECT_EQ(mixer, nullptr);
    EXPECT_EQ(music, nullptr);
    EXPECT_EQ(screen_surface, nullptr);
    EXPECT_FALSE(dumpaudio_file.is_open());
    EXPECT_TRUE(command.get_args("").empty());
}

TEST(Globals, AccessorsKeepCopies) {
    std::string email = "player@example.org";
    set_track_usage_email(email);
    // Clearing the caller's string after the call shows that the setter stored a copy and not a
    // reference.
    email.clear();
    EXPECT_EQ(get_track_usage_email(), "player@example.org");
    // Puts the start value back so StartValuesBeforeStartUp still passes if it runs after this
    // test in the same process.
    set_track_usage_email("");

    const vecco<float, 4> sky(0.4f, 0.6f, 1.0f, 1.0f);
    set_clear_color(sky);
    EXPECT_EQ(get_clear_color(), sky);
    set_clear_color(vecco<float, 4>());
}
