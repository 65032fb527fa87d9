#include "shell/options.h"

#include <gmock/gmock.h>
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

// A hand-edited file: what each line gives the setting (as the next save writes it back) and
// what the player is told. Nothing the player wrote is lost or changed without a line.
TEST_F(options_test, HandEditedLinesAreReadOrReported) {
    const std::string not_a_number = " is not a number; keeping the default";
    const std::string long_line = std::string(1024, 'x');
    struct row {
        std::string file;
        const char* saved;  // the setting's line in the next save
        std::vector<std::string> log;
    } rows[] = {
        {"music_volume=0.25\n", "music_volume=0.2500", {}},
        // Blanks around a number are still a number.
        {"music_volume= 0.5 \n", "music_volume=0.5000", {}},
        // Many editors end a file without a line feed.
        {"music_flag=0\nscreen_res=1024x768", "screen_res=1024x768", {}},
        // A long line is passed over; the settings after it stay.
        {"music_flag=0\n" + long_line + "\nscreen_res=1024x768\n",
         "screen_res=1024x768",
         {"! configfile read warning: line 2 holds 1024 or more characters; skipping"}},
        // Keys that are no option vanish at the next save, so each is named.
        {"SCREEN_RES=1024x768\nscren_res=640x480\n",
         "screen_res=800x600",
         {"! options load warning: ``SCREEN_RES'' is not an option; ignoring it (the next save "
          "drops the line)",
          "! options load warning: ``scren_res'' is not an option; ignoring it (the next save "
          "drops the line)"}},
        // Cut to range, and said.
        {"music_volume=1.5\n",
         "music_volume=1.0000",
         {"! options load warning: music_volume=1.5 is outside 0 to 1; using 1"}},
        {"sound_volume=-0.2\n",
         "sound_volume=0",
         {"! options load warning: sound_volume=-0.2 is outside 0 to 1; using 0"}},
        {"texture_downscaler_power=1.9\n", "texture_downscaler_power=1", {}},
        {"texture_downscaler_power=-0.5\n",
         "texture_downscaler_power=0",
         {"! options load warning: texture_downscaler_power=-0.5 is outside 0 to 4; using 0"}},
        {"texture_downscaler_power=-3\n",
         "texture_downscaler_power=0",
         {"! options load warning: texture_downscaler_power=-3 is outside 0 to 4; using 0"}},
        {"texture_downscaler_power=31\n",
         "texture_downscaler_power=4",
         {"! options load warning: texture_downscaler_power=31 is outside 0 to 4; using 4"}},
        {"texture_downscaler_power=1e300\n",
         "texture_downscaler_power=4",
         {"! options load warning: texture_downscaler_power=1e300 is outside 0 to 4; using 4"}},
        {"fullscreen_flag=2\n", "fullscreen_flag=1", {}},
        {"fullscreen_flag=-1\n", "fullscreen_flag=1", {}},
        // Words that are not numbers keep the default instead of reading as 0, and so do
        // values that are not finite: an infinite offset takes every shadow away.
        {"fullscreen_flag=yes\n",
         "fullscreen_flag=0",
         {"! options load warning: fullscreen_flag=yes" + not_a_number}},
        {"music_volume=abc\n",
         "music_volume=1.0000",
         {"! options load warning: music_volume=abc" + not_a_number}},
        {"music_volume=0.5kg\n",
         "music_volume=1.0000",
         {"! options load warning: music_volume=0.5kg" + not_a_number}},
        {"texture_downscaler_power=two\n",
         "texture_downscaler_power=0",
         {"! options load warning: texture_downscaler_power=two" + not_a_number}},
        {"sound_volume=nan\n",
         "sound_volume=1.0000",
         {"! options load warning: sound_volume=nan" + not_a_number}},
        {"shadowmap_polygon_offset_factor=NaN\n",
         "shadowmap_polygon_offset_factor=0.7500",
         {"! options load warning: shadowmap_polygon_offset_factor=NaN" + not_a_number}},
        {"shadowmap_polygon_offset_units=inf\n",
         "shadowmap_polygon_offset_units=0",
         {"! options load warning: shadowmap_polygon_offset_units=inf" + not_a_number}},
        {"shadowmap_polygon_offset_units=-Infinity\n",
         "shadowmap_polygon_offset_units=0",
         {"! options load warning: shadowmap_polygon_offset_units=-Infinity" + not_a_number}},
        {"music_volume=1e400\n",
         "music_volume=1.0000",
         {"! options load warning: music_volume=1e400" + not_a_number}},
        {"cur_saveslot=third\n",
         "cur_saveslot=1",
         {"! options load warning: cur_saveslot=third" + not_a_number}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file.substr(0, 60));
        write("options.txt", r.file);
        options_struct o;
        take_log();
        o.load();
        EXPECT_EQ(take_log(), r.log);
        o.save();
        EXPECT_THAT("\n" + read("options.txt"),
                    testing::HasSubstr(std::string("\n") + r.saved + "\n"));
    }
}

// An options file that is there but cannot be read (here a folder of that name, which no
// account reads as a file, root's included) leaves the defaults with one line, and no save
// writes over it: a setting changed in the run holds for the run only, said at each change.
TEST_F(options_test, AFileThatCannotBeReadIsNamedAndNeverWrittenOver) {
    std::filesystem::create_directory(folder.path() / "options.txt");
    options_struct o;
    take_log();
    o.load();
    const std::string path = options_path();
    EXPECT_EQ(take_log(), std::vector<std::string>{
                              "! options load warning: couldn't read ``" + path +
                              "'' (Is a directory); playing with the default options, and the "
                              "file is left as it is"});
    EXPECT_EQ(o.screen_res, "800x600");
    const std::vector<std::string> not_saved = {
        "! options save warning: ``" + path +
        "'' could not be read, so it is not written over; the changed settings hold for this "
        "run only"};
    const struct {
        const char* what;
        void (*change)(options_struct&);
        std::vector<std::string> log;
    } saves[] = {
        // Start-up saves what it loaded: nothing to tell.
        {"start-up's save", [](options_struct&) {}, {}},
        {"a slot chosen", [](options_struct& s) { s.cur_saveslot = 2; }, not_saved},
        {"the same again", [](options_struct& s) { s.cur_saveslot = 2; }, {}},
        {"a volume set in the dialog", [](options_struct& s) { s.music_volume = 0.5; }, not_saved},
    };
    for (const auto& save : saves) {
        SCOPED_TRACE(save.what);
        save.change(o);
        o.save();
        EXPECT_EQ(take_log(), save.log);
        EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "options.txt"));
        EXPECT_FALSE(exists("options.txt.part"));
    }
}

}  // namespace
