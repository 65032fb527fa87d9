#include "shell/options.h"

#include <gtest/gtest.h>

#include "render/shadowmap.h"
#include "shell/globals.h"
#include "shell_fixture.h"

namespace {

using options_test = shell_fixture;

const char* const default_file =
    "cur_saveslot=1\n"
    "disable_key_toggle=0\n"
    "disable_mouse_movement=0\n"
    "enable_quickdraw=0\n"
    "enhanced_flag_2=0\n"
    "fullscreen_flag=0\n"
    "hw_mouse_flag=0\n"
    "keyboard_layout_type=qwerty\n"
    "music_flag=1\n"
    "music_volume=1.0000\n"
    "noshadows_flag=0\n"
    "player_invincible=0\n"
    "screen_res=800x600\n"
    "shadowmap_polygon_offset_factor=0.7500\n"
    "shadowmap_polygon_offset_units=0\n"
    "sound_flag=1\n"
    "sound_volume=1.0000\n"
    "texture_downscaler_power=0\n";

TEST_F(options_test, DefaultsWriteTheEighteenLinesAndSaveIsStable) {
    options_struct o;
    o.load();  // no file: defaults stay, nothing is created
    EXPECT_FALSE(exists("options.txt"));
    o.save();
    EXPECT_EQ(read("options.txt"), default_file);
    o.save();
    EXPECT_EQ(read("options.txt"), default_file);
}

TEST_F(options_test, RoundTripKeepsEveryField) {
    options_struct o;
    o.screen_res = "1024x768";
    o.fullscreen_flag = true;
    o.music_flag = false;
    o.music_volume = 0.37;
    o.sound_volume = 0.5;
    o.cur_saveslot = 3;
    o.enhanced_flag_2 = true;
    o.keyboard_layout_type = "azerty";
    o.player_invincible = true;
    o.texture_downscaler_power = 2;
    o.shadowmap_polygon_offset_units = 2.5;
    o.save();
    options_struct back;
    back.load();
    EXPECT_EQ(back.screen_res, "1024x768");
    EXPECT_TRUE(back.fullscreen_flag);
    EXPECT_FALSE(back.music_flag);
    EXPECT_DOUBLE_EQ(back.music_volume, 0.37);
    EXPECT_DOUBLE_EQ(back.sound_volume, 0.5);
    EXPECT_EQ(back.cur_saveslot, 3);
    EXPECT_TRUE(back.enhanced_flag_2);
    EXPECT_EQ(back.keyboard_layout_type, "azerty");
    EXPECT_TRUE(back.player_invincible);
    EXPECT_FALSE(back.disable_key_toggle);
    EXPECT_EQ(back.texture_downscaler_power, 2);
    EXPECT_DOUBLE_EQ(back.shadowmap_polygon_offset_units, 2.5);
}

TEST_F(options_test, MissingKeysKeepTheirDefaults) {
    write("options.txt", "music_flag=0\nold_release_key=5\n");
    options_struct o;
    o.load();
    EXPECT_FALSE(o.music_flag);
    EXPECT_EQ(o.screen_res, "800x600");
    EXPECT_EQ(o.keyboard_layout_type, "qwerty");
    EXPECT_TRUE(o.sound_flag);
    EXPECT_EQ(o.cur_saveslot, 1);
    EXPECT_DOUBLE_EQ(o.music_volume, 1.0);
    EXPECT_DOUBLE_EQ(o.shadowmap_polygon_offset_factor, shadowmap::polygon_offset_factor);
    o.save();
    EXPECT_EQ(read("options.txt").find("old_release_key"), std::string::npos);
}

TEST_F(options_test, ValuesAreClampedToTheirRanges) {
    struct row {
        const char* line;
        double music_volume;
        int downscaler;
        bool fullscreen;
    };
    const row rows[] = {
        {"music_volume=1.5", 1.0, 0, false},
        {"music_volume=-0.2", 0.0, 0, false},
        {"music_volume=nan", 1.0, 0, false},
        {"music_volume=0.25", 0.25, 0, false},
        {"texture_downscaler_power=1.9", 1.0, 1, false},
        {"texture_downscaler_power=-0.5", 1.0, 0, false},
        {"texture_downscaler_power=31", 1.0, 4, false},
        {"texture_downscaler_power=1e300", 1.0, 4, false},
        {"fullscreen_flag=2", 1.0, 0, true},
        {"fullscreen_flag=-1", 1.0, 0, true},
        {"fullscreen_flag=yes", 1.0, 0, false},
        // Words that are not numbers keep the default instead of reading as 0.
        {"music_volume=abc", 1.0, 0, false},
        {"music_volume=0.5kg", 1.0, 0, false},
        {"texture_downscaler_power=two", 1.0, 0, false},
        // Blanks around a number are still a number.
        {"music_volume= 0.5 ", 0.5, 0, false},
    };
    for (const row& r : rows) {
        write("options.txt", std::string(r.line) + "\n");
        options_struct o;
        o.load();
        EXPECT_DOUBLE_EQ(o.music_volume, r.music_volume) << r.line;
        EXPECT_EQ(o.texture_downscaler_power, r.downscaler) << r.line;
        EXPECT_EQ(o.fullscreen_flag, r.fullscreen) << r.line;
    }
}

TEST_F(options_test, AWordWhereANumberBelongsKeepsTheDefaultAndIsReported) {
    write("options.txt", "music_flag=off\nsound_volume=loud\ncur_saveslot=third\n");
    options_struct o;
    take_log();
    o.load();
    EXPECT_TRUE(o.music_flag);
    EXPECT_DOUBLE_EQ(o.sound_volume, 1.0);
    EXPECT_EQ(o.cur_saveslot, 1);
    EXPECT_TRUE(logged(take_log(),
                       "! options load warning: sound_volume=loud is not a number; "
                       "keeping the default"));
}

}  // namespace
