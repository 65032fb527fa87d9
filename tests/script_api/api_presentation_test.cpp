// The game functions for presentation, time and sound, called from Lua: voices on a real
// mixer, the world clock, colour swatches, and the reports of missing objects.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <utility>

#include "audio/ridaz_mixer.h"
#include "script/game_rn.h"
#include "game_api_fixture.h"
#include "shell/globals.h"
#include "util/tracer.h"
#include "world/world.h"

namespace {

// The low `bytes` bytes of value are written least significant first. For example, 58 with 4 bytes
// gives 0x3A, 0, 0, 0.
void put_le(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// 16-bit mono 44100 Hz, `frames` frames of a constant level.
std::string wav_bytes(int frames) {
    // Each frame is one 16-bit sample of 1000, so 64 frames make 128 data bytes.
    std::string data;
    for (int i = 0; i < frames; ++i) put_le(data, 1000, 2);
    std::string out = "RIFF";
    // The RIFF size counts what follows the size field: 36 header bytes plus the data, for example
    // 36 + 128 = 164.
    put_le(out, 36 + data.size(), 4);
    out += "WAVEfmt ";
    put_le(out, 16, 4);
    // The fields are PCM format 1 and one channel. Then come 44100 samples per second and a byte
    // rate of 44100 × 2 = 88200. A block is 2 bytes and a sample is 16 bits.
    put_le(out, 1, 2);
    put_le(out, 1, 2);
    put_le(out, 44100, 4);
    put_le(out, 88200, 4);
    put_le(out, 2, 2);
    put_le(out, 16, 2);
    out += "data";
    put_le(out, data.size(), 4);
    return out + data;
}

// A one-pixel 24-bit BMP of the colour (r, g, b).
std::string bmp_pixel(int r, int g, int b) {
    // The file is 58 bytes: a 14-byte file header, a 40-byte info header, and one 4-byte row.
    // Pixel data starts at offset 54.
    std::string out = "BM";
    put_le(out, 58, 4);
    put_le(out, 0, 4);
    put_le(out, 54, 4);
    put_le(out, 40, 4);
    // The width and height are each 1, with one plane and 24 bits per pixel. The six zero words
    // fill the rest of the 40-byte info header.
    put_le(out, 1, 4);
    put_le(out, 1, 4);
    put_le(out, 1, 2);
    put_le(out, 24, 2);
    for (int i = 0; i < 6; ++i) put_le(out, 0, 4);
    out += static_cast<char>(b);
    out += static_cast<char>(g);
    out += static_cast<char>(r);
    // The padding byte makes the 3-byte row 4 bytes long, as BMP rows must be.
    out += '\0';
    return out;
}

// Tracing is turned on before the base setup. values makes mixer null and keeps sfx_flag, so every
// test starts without a mixer and leaves both globals as they were.
class api_presentation : public game_api_fixture {
  protected:
    void SetUp() override {
        tracer_enable("all");
        game_api_fixture::SetUp();
        values.set(mixer, nullptr);
        values.keep(sfx_flag);
    }
    void TearDown() override {
        // The mixer a test made is freed and the pointer is cleared before the base teardown
        // restores the global.
        delete std::exchange(mixer, nullptr);  // values then puts back what it held before
        game_api_fixture::TearDown();
    }
    bool global_nil(const char* name) {
        lua_getglobal(L, name);
        const bool nil = lua_isnil(L, -1);
        lua_pop(L, 1);
        return nil;
    }
};

using lines = std::vector<std::string>;

// With 20 voices, play_sound hands out numbers 0 to 19 in order. A 21st request gets nil instead
// of stealing a voice.
TEST_F(api_presentation, play_sound_hands_out_twenty_voices_then_nothing_until_one_finishes) {
    write("data/beep.wav", wav_bytes(64));
    mixer = new ridaz_mixer;
    mixer->init(20);
    run_lua(
        "got = {} for i = 1, 20 do got[i] = play_sound('data/beep.wav', 1, 0.5, 0.5) end"
        " extra = play_sound('data/beep.wav', 1, 0.5, 0.5)");
    for (int i = 1; i <= 20; ++i) {
        // global_number reads globals only, so each table entry is copied into the global n first.
        run_lua("n = got[" + std::to_string(i) + "]");
        EXPECT_EQ(global_number("n"), i - 1);
    }
    EXPECT_TRUE(global_nil("extra"));
    run_lua("busy = is_voice_done(3)");
    lua_getglobal(L, "busy");
    EXPECT_FALSE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // Mixing past the sample's end finishes every voice; the lowest number comes back first.
    std::vector<short> buffer(2 * 4096);
    // Eight stereo buffers of 4096 frames are far longer than the 64-frame sample, so every voice
    // finishes. The stereo data is interleaved, hence 2 × 4096 shorts.
    for (int i = 0; i < 8; ++i) mixer->mix_stereo_data(buffer.data(), 4096);
    run_lua("again = play_sound('data/beep.wav', 1, 0.5, 0.5)");
    EXPECT_EQ(global_number("again"), 0);
}

TEST_F(api_presentation, voice_numbers_outside_the_pool_and_missing_samples_are_reported) {
    mixer = new ridaz_mixer;
    mixer->init(20);
    // The pool holds 0 to 19, so 20 is one past the end and -1 is below it. Each gives the mixer's
    // line and then the script's own.
    EXPECT_EQ(lines_of("r = is_voice_done(20) stop_voice(-1)"),
              (lines{"* ridaz mixer get voice fatal: ID 20 out of range",
                     "* script is voice done fatal: couldn't find voice",
                     "* ridaz mixer get voice fatal: ID -1 out of range",
                     "* script stop voice fatal: couldn't find voice"}));
    EXPECT_TRUE(global_nil("r"));
    sfx_flag = false;
    // With sound effects off, a missing sample is never loaded, so nothing is reported.
    EXPECT_EQ(lines_of("raw_play_sound('data/none.wav')"), lines{});
    sfx_flag = true;
    const lines got = lines_of("raw_play_sound('data/none.wav')");
    ASSERT_FALSE(got.empty());
    // Only the last line is pinned, because tracing may add lines before it.
    EXPECT_EQ(got.back(), "* script raw play sound fatal: could not load sample ``data/none.wav''");
}

TEST_F(api_presentation, world_clock_advances_by_hours_and_counts_whole_days) {
    run_lua(
        "open_world() set_game_elapsed() e0 = get_game_elapsed() d0 = get_game_day()"
        " advance_daytime_hour(1.5) e1 = get_game_elapsed()"
        " set_game_elapsed(86399.5) d1 = get_game_day() set_game_elapsed(86400)"
        " d2 = get_game_day() h = get_daytime_hour()");
    // With no argument, set_game_elapsed sets the clock to 43200 seconds, half of 86400. Advancing
    // 1.5 hours adds 1.5 × 3600 = 5400.
    EXPECT_EQ(global_number("e0"), 43200);
    EXPECT_EQ(global_number("d0"), 0);
    EXPECT_EQ(global_number("e1"), 43200 + 5400);
    // Days are whole: 86399.5 is still day 0, and 86400 begins day 1 at hour 0.
    EXPECT_EQ(global_number("d1"), 0);
    EXPECT_EQ(global_number("d2"), 1);
    EXPECT_EQ(global_number("h"), 0);
}

TEST_F(api_presentation, clock_values_that_are_not_finite_are_refused) {
    // NaN, and both infinities: each would otherwise stay in the clock for good.
    for (const char* value : {"0/0", "1/0", "-1/0"}) {
        // In Lua, 0/0 gives NaN and ±1/0 give the infinities. The clock is first set to 100 so
        // that keeping the old value can be seen.
        const lines got = lines_of(std::string("open_world() set_game_elapsed(100)"
                                               " set_game_elapsed(") +
                                   value + ") e = get_game_elapsed() d = get_game_day()");
        // rfind(prefix, 0) == 0 is a starts-with test, so the value printed after the prefix may
        // be any text.
        const std::string refusal = "* daytime struct init fatal: clock value ";
        EXPECT_EQ(
            std::count_if(got.begin(), got.end(),
                          [&](const std::string& line) { return line.rfind(refusal, 0) == 0; }),
            1)
            << value;
        // The refused value leaves elapsed at 100 and the day at 0.
        EXPECT_EQ(global_number("e"), 100) << value;
        EXPECT_EQ(global_number("d"), 0) << value;
    }
}

TEST_F(api_presentation, without_world_or_modes_the_functions_report_and_return_nothing) {
    // open_world is never called, so there is neither a world nor an explore mode.
    // del_story_lenseffect and set_story_show_sky_flag add no lines.
    const lines got = lines_of(
        "set_sky_color_images('a', 'b') h = get_daytime_hour() set_cur_track('player')"
        " warp_camera() t = has_lenseffect('x') refresh_shadows('nowhere')"
        " m = get_automap_fill('nowhere', 1, 1) del_story_lenseffect()"
        " set_story_show_sky_flag(true) add_lenseffect('x', {type = 'none'})"
        " add_lenseffect('y', {type = 'wobble'}) set_trans({type = 'none'})");
    // For y the generate line comes before the mode line, so the description is built before the
    // mode is checked.
    EXPECT_EQ(got, (lines{"* script set sky color images fatal: no current world",
                          "* script get daytime hour fatal: no current world",
                          "* script set cur track fatal: no explore mode",
                          "* script warp camera fatal: no explore mode",
                          "* script has lenseffect fatal: no explore mode",
                          "* script refresh shadows fatal: couldn't find area ``nowhere''",
                          "* int game::script_get_automap_fill(lua_State*) fatal: can't find "
                          "area ``nowhere''",
                          "* script add lenseffect fatal: no explore mode",
                          "* generate lenseffect fatal: unknown type ``wobble''",
                          "* script add lenseffect fatal: no explore mode",
                          "* script set trans fatal: no current world"}));
    EXPECT_TRUE(global_nil("h"));
    EXPECT_TRUE(global_nil("m"));
    lua_getglobal(L, "t");
    // has_lenseffect answers false rather than nil, unlike the other value-returning calls here.
    EXPECT_TRUE(lua_isboolean(L, -1) && !lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(api_presentation, set_trans_runs_a_plain_transition_and_a_bad_table_stops_it) {
    run_lua("open_world()");
    // The plain 'none' transition is running when a is read. An unknown type or a non-table then
    // leaves no transition running, so b and c are false.
    const lines got = lines_of(
        "set_trans({type = 'none'}) a = is_trans()"
        " set_trans({type = 'spin'}) b = is_trans() set_trans({type = 'none'})"
        " set_trans('none') c = is_trans() add_story_lenseffect(7)");
    EXPECT_EQ(got, (lines{"* generate trans fatal: unknown type ``spin''",
                          "* generate trans fatal: not a table",
                          "* generate lenseffect fatal: not a table"}));
    for (const char* name : {"a", "b", "c"}) {
        lua_getglobal(L, name);
        EXPECT_EQ(lua_toboolean(L, -1), name[0] == 'a') << name;
        lua_pop(L, 1);
    }
}

TEST_F(api_presentation, colour_swatch_of_one_pixel_is_that_pixel_and_draws_two_numbers) {
    // Red and blue alike: the image reader takes a picture's bytes in memory order, which a
    // BMP keeps as blue, green, red.
    write("data/dot.bmp", bmp_pixel(51, 255, 51));
    run_lua(
        "c = get_color_swatch('data/dot.bmp') r, g, b = c[1], c[2], c[3]"
        " n = #c after = RN()");
    EXPECT_NEAR(global_number("r"), 0.2, 1e-6);
    EXPECT_DOUBLE_EQ(global_number("g"), 1.0);
    EXPECT_NEAR(global_number("b"), 0.2, 1e-6);
    EXPECT_EQ(global_number("n"), 3);
    // The same stream without the swatch: the third draw is what followed the two.
    game::init_RN();
    run_lua("RN() RN() expected = RN()");
    EXPECT_EQ(global_number("after"), global_number("expected"));
}

TEST_F(api_presentation, set_clear_color_stores_an_opaque_colour) {
    // Only red and green are given. Blue comes out as 0 and alpha as 1.
    run_lua("set_clear_color(0.25, 0.5)");
    EXPECT_EQ(get_clear_color(), (vecco<float, 4>(0.25f, 0.5f, 0.0f, 1.0f)));
}

}  // namespace
