// The game functions that give sprites their sounds and footsteps, called from Lua, with the
// area updated as the explore mode updates it and a real pool of voices as the mixer.
#include <gtest/gtest.h>

#include "audio/ridaz_mixer.h"
#include "audio/soundable_group.h"
#include "audio/soundable_step.h"
#include "game_api_fixture.h"
#include "support/asset_bytes.h"
#include "terrain/label_table.h"

namespace {

using lines = std::vector<std::string>;

class api_sprites_sound : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        blocklabel::clear_labels();
        soundable_step::profiles().clear();
        const std::string wav =
            asset_bytes::wav(1, 44100, 16, asset_bytes::s16(std::vector<int16_t>(100, 1000)));
        write("data/sound/step/grass.wav", wav);
        write("data/sound/bell.wav", wav);
        pool.init(20);
        values.set(mixer, &pool);
        init_soundable_groups();
        lines_of(
            "open_world() open_area('a', 4, 4) open_area('b', 4, 4) set_cur_area('a')"
            " add_terrain('a', 'meadow', {step_sample = 'grass', init_altitude = 0})"
            " last_terrain_added('a') add_sprite('a', 'p', 1.5, 1.5, 0)");
    }
    void TearDown() override {
        pool.stop();
        soundable_step::profiles().clear();
        blocklabel::clear_labels();
        game_api_fixture::TearDown();
    }
    void update_area(double dt) { cur_world->cur_area->update(listener, dt); }
    // One device buffer: the short samples end in it.
    void mix() {
        std::vector<short> out(2 * 1024);
        pool.mix_stereo_data(out.data(), 1024);
    }
    std::string result(const std::string& expression) {
        take_log();
        run_lua("r = tostring(" + expression + ")");
        lua_getglobal(L, "r");
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        return text;
    }

    ridaz_mixer pool;
    sstate listener;
};

TEST_F(api_sprites_sound, get_step_sample_names_the_top_terrain_or_nothing) {
    EXPECT_EQ(result("get_step_sample('a', 1.9, 2.2, 99)"), "grass");
    EXPECT_EQ(result("get_step_sample('b', 1, 1)"), "nil");  // no terrain: nil, not ""
    EXPECT_EQ(lines_of("r = select('#', get_step_sample('nowhere', 1, 1))"),
              lines{"* script get step sample fatal: couldn't load area ``nowhere''"});
    EXPECT_EQ(result("r"), "0");
}

TEST_F(api_sprites_sound, a_walker_on_the_meadow_steps_on_its_profile) {
    lines_of(
        "add_step_soundable_profile_layer('grass', 'grass', 1, 0, 1, 0)"
        " add_step_soundable_profile_layer()");
    ASSERT_EQ(soundable_step::profiles().count("grass_high"), 1u);
    // The defaults: profile and sample "none", rate 1, volume 0.25 stored as 0.0625.
    ASSERT_EQ(soundable_step::profiles().count("none"), 1u);
    EXPECT_DOUBLE_EQ(soundable_step::profiles()["none"][0].volume, 0.0625);
    EXPECT_EQ(soundable_step::profiles()["none"][0].sample_name, "none");

    EXPECT_EQ(lines_of("set_soundable('a', 'p', {type = 'step', delay = 0.5})"), lines{});
    update_area(0.1);
    EXPECT_EQ(pool.count_voices_used(), 1);
    mix();
    for (int i = 0; i < 4; ++i) update_area(0.1);  // the next step falls at the sixth update
    EXPECT_EQ(pool.count_voices_used(), 0);
    update_area(0.1);
    EXPECT_EQ(pool.count_voices_used(), 1);
    mix();
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "false");  // footsteps never finish
    lines_of("clear_soundable('a', 'p')");
    for (int i = 0; i < 10; ++i) update_area(0.1);
    EXPECT_EQ(pool.count_voices_used(), 0);
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "true");
}

TEST_F(api_sprites_sound, footsteps_hear_the_ground_of_the_current_area) {
    // Area "a" has the meadow, whose grass has a profile; area "b" has no ground at all.
    lines_of(
        "add_step_soundable_profile_layer('grass', 'grass', 1, 0, 1, 0)"
        " add_sprite('b', 'q', 1.5, 1.5, 0)");
    const struct {
        const char* current;
        const char* updated;
        int voices;
    } cases[] = {
        {"a", "b", 1},  // the walker in "b" steps on the grass of the current area "a"
        {"b", "a", 0},  // the walker on the meadow of "a" steps on the air of "b"
        {"a", "a", 1},
        {"b", "b", 0},
    };
    for (const auto& c : cases) {
        const std::string walker = std::string(c.updated) == "a" ? "p" : "q";
        lines_of(std::string("set_cur_area('") + c.current + "') set_soundable('" + c.updated +
                 "', '" + walker + "', {type = 'step', delay = 0.5})");
        cur_world->find_area(c.updated)->update(listener, 0.1);
        EXPECT_EQ(pool.count_voices_used(), c.voices) << c.updated << " under " << c.current;
        mix();
        lines_of(std::string("clear_soundable('") + c.updated + "', '" + walker + "')");
    }
}

TEST_F(api_sprites_sound, set_soundable_reports_what_it_cannot_build_or_find) {
    EXPECT_EQ(lines_of("set_soundable('nowhere', 'p', {type = 'none'})"),
              lines{"* int game::script_set_soundable(lua_State*) fatal: can't find area "
                    "``nowhere''"});
    EXPECT_EQ(lines_of("set_soundable('a', 'q', {type = 'none'})"),
              lines{"* int game::script_set_soundable(lua_State*) fatal: can't find sprite ``q''"});
    EXPECT_EQ(lines_of("set_soundable('a', 'p')"),
              (lines{"* generate soundable fatal: not a table",
                     "* script set soundable fatal: couldn't generate soundable"}));
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "true");

    lines_of("set_soundable('a', 'p', {type = 'once', sound_name = 'bell', pre_delay = 0.05})");
    update_area(0.1);
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "false");
    update_area(0.1);  // starts now
    EXPECT_EQ(pool.count_voices_used(), 1);
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "false");
    mix();  // the short bell ends
    EXPECT_EQ(result("is_soundable_finished('a', 'p')"), "true");
}

}  // namespace
