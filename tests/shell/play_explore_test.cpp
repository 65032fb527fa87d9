// The explore mode's update and input rules with a real world, area and Lua state: pause
// and time factor, the step loop after area changes and its bounds, the script table that
// is not a table, key and mouse callbacks, and the named lens effects.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "play_modes_fixture.h"
#include "shell/play_explore.h"
#include "support/temp_folder.h"
#include "util/log.h"
#include "util/key_names.h"
#include "world/world.h"

namespace {

// A lens effect that records its updates and has a chosen draw order.
struct probe_effect : lenseffect {
    // Counts its updates and reports the draw order given to it.
    explicit probe_effect(double z) : z(z) {}
    double z;
    int updates = 0;
    double z_order() const override { return z; }
    void update(double) override { ++updates; }
};

class play_explore_test : public play_modes_fixture {
  protected:
    void SetUp() override {
        play_modes_fixture::SetUp();
        make_world();
        cur_world->daytime_ref = mkref(new daytime);
        explore_mode = std::make_unique<play_explore>();
        explore_mode->init(L);
        explore_mode->open();
        // Drops the calls and log lines from init and open, so each test sees only its own.
        take_calls();
        take_log();
    }
    // The mode's UI context lets go of its Lua table, so it goes before the Lua state.
    void TearDown() override {
        take_log();
        explore_mode.reset();
        play_modes_fixture::TearDown();
    }

    // The world clock in daytime seconds; the tests expect 36 of them per second of scaled time.
    long double clock() const { return cur_world->daytime_ref->seconds; }

    std::unique_ptr<play_explore> explore_mode;
    play_explore& mode() { return *explore_mode; }
};

// A time factor of 0.5 turns 0.04 s into 0.02 s for both the script and the world, which gives
// 0.72 clock seconds. The camera smooths on the unscaled 0.04 s, and with each step closing 5% of
// the gap from 0 toward 1, the altitude is 1 - 0.95^4, about 0.1855.
TEST_F(play_explore_test, TimeFactorScalesWorldAndScriptButNotTheCamera) {
    run_lua("explore.time_factor = 0.5; explore.view_altitude = 1");
    mode().update(0.04);
    EXPECT_EQ(take_calls(), "explore.update:0.02 explore.mousemotion");
    EXPECT_NEAR(static_cast<double>(clock()), 0.02 * 36, 1e-12);
    // 0.04 s of unscaled time is four smoothing steps from a spent balance.
    EXPECT_DOUBLE_EQ(mode().camera.get_altitude(), 1 - std::pow(0.95, 4));

    // At factor 0 the script gets dt 0 and the clock stays at 0.72, while the camera still moves
    // toward its altitude.
    run_lua("explore.time_factor = 0");
    const double altitude = mode().camera.get_altitude();
    mode().update(0.04);
    EXPECT_EQ(take_calls(), "explore.update:0 explore.mousemotion");
    EXPECT_NEAR(static_cast<double>(clock()), 0.02 * 36, 1e-12);
    EXPECT_GT(mode().camera.get_altitude(), altitude);
}

// Paused, only mousemotion reaches the script. The clock, the camera altitude and the map, whose
// 49 x 49 cells all stay '?', do not move, yet the lens effect still updates once.
TEST_F(play_explore_test, PauseStopsWorldScriptCameraAndMapButNotMouseOrEffects) {
    probe_effect* effect = new probe_effect(0);  // owned by the mode
    mode().set_lenseffect("fog", mkref<lenseffect>(effect));
    mode().set_automapper(0, "");
    run_lua("explore.pause_flag = true; explore.view_altitude = 3");
    mode().update(0.05);
    EXPECT_EQ(take_calls(), "explore.mousemotion");
    EXPECT_EQ(clock(), 0);
    EXPECT_EQ(mode().camera.get_altitude(), 0);
    EXPECT_EQ(mode().get_automapper_rep(), std::string(49 * 49, '?'));
    EXPECT_EQ(effect->updates, 1);

    // Unpaused, the full 0.05 s goes to the script, the camera moves and the map marks its first
    // cell '.'.
    run_lua("explore.pause_flag = false");
    mode().update(0.05);
    EXPECT_EQ(take_calls(), "explore.update:0.05 explore.mousemotion");
    EXPECT_GT(mode().camera.get_altitude(), 0);
    EXPECT_EQ(mode().get_automapper_rep()[0], '.');
    EXPECT_EQ(effect->updates, 2);
}

// The first step switches to hut, so the loop runs a second step in the new area within the same
// update and n ends at 2.
TEST_F(play_explore_test, AnAreaChangeIsFollowedAtOnceByAStepInTheNewArea) {
    ref<area> hut = mkref(new area);
    hut->init(L, "hut", vecco<int, 2>(20, 20));
    cur_world->open_area(hut);
    run_lua(
        "n = 0; function explore.update(dt) n = n + 1; if n == 1 then set_cur_area('hut') end end");
    mode().update(0.05);
    EXPECT_EQ(lua_text("n"), "2");
    EXPECT_EQ(cur_world->cur_area.get(), hut.get());
}

// Switching areas on every step would never end the loop. It stops after max_steps steps, 16 by
// the warning text, and logs the warning.
TEST_F(play_explore_test, ScriptsSwitchingAreasEveryStepAreCutOffWithAWarning) {
    ref<area> hut = mkref(new area);
    hut->init(L, "hut", vecco<int, 2>(20, 20));
    cur_world->open_area(hut);
    run_lua(
        "n = 0; function explore.update(dt) n = n + 1; "
        "if n % 2 == 1 then set_cur_area('hut') else set_cur_area('meadow') end end");
    mode().update(0.05);
    EXPECT_EQ(lua_text("n"), std::to_string(play_explore::max_steps));
    EXPECT_TRUE(logged(take_log(),
                       "! play explore update warning: the current area changed in each of 16 "
                       "steps; the rest waits for the next frame"));
}

// With no current area the script still gets one step and mousemotion, and picking finds no
// sprite.
TEST_F(play_explore_test, WithoutACurrentAreaOneStepRunsAndTheUpdateEnds) {
    cur_world->cur_area.clear();
    mode().update(0.05);
    EXPECT_EQ(take_calls(), "explore.update:0.05 explore.mousemotion");
    EXPECT_FALSE(mode().pick_sprite());
}

// Without a world no script function is called at all, and the fatal report is logged.
TEST_F(play_explore_test, WithoutAWorldTheUpdateReportsAndDoesNothing) {
    delete cur_world;
    cur_world = nullptr;
    mode().update(0.05);
    EXPECT_EQ(take_calls(), "");
    EXPECT_TRUE(logged(take_log(), "* play explore update fatal: no current world"));
}

namespace {
// Stands in for log_clock so that the repeat counting follows the frames' own times rather than
// the wall clock.
double frame_clock = 0;
double read_frame_clock() {
    return frame_clock;
}
}  // namespace

// Two seconds of frames at 60 a second without a world leave the report once in the game's
// trace log and a count of the repeats for each second, not 120 lines.
TEST_F(play_explore_test, WithoutAWorldTheGameLogTakesTheReportOnceAndCountsRepeats) {
    // Frames 0 to 59 fall in the first second, giving one report and 59 repeats. Frames 60 to 119
    // are all counted as repeats of that same line, 60 in all, and log_flush_repeats writes this
    // last count. Afterwards the clock and the trace file are put back.
    delete cur_world;
    cur_world = nullptr;
    temp_folder dir;
    const log_clock_function steady = log_clock;
    log_clock = read_frame_clock;
    die_init(dir.file("trace.txt"));
    for (int frame = 0; frame < 120; ++frame) {
        frame_clock = frame / 60.0;
        mode().update(1.0 / 60);
    }
    log_flush_repeats();
    die_init_no_trace_file();
    log_clock = steady;
    take_log();
    EXPECT_EQ(dir.read("trace.txt"),
              "* play explore update fatal: no current world\n"
              "* --- repeated 59 more times\n"
              "* --- repeated 60 more times\n");
}

// With explore set to a number, two updates give a single report. The default time factor 1 and no
// pause still hold, so 2 x 0.05 s gives 3.6 clock seconds.
TEST_F(play_explore_test, ScriptTableThatIsNoTableIsReportedOnceAndDefaultsHold) {
    run_lua("saved = explore; explore = 5");
    mode().update(0.05);
    mode().update(0.05);
    const std::vector<std::string> log = take_log();
    int reports = 0;
    for (const std::string& line : log)
        reports += line.rfind("* play explore fatal: the global explore is not a table", 0) == 0;
    EXPECT_EQ(reports, 1);
    // Time factor 1 and no pause: the world still runs.
    EXPECT_NEAR(static_cast<double>(clock()), 0.1 * 36, 1e-9);
    run_lua("explore = saved");
}

// A Lua error raised while the mode reads a field is caught and logged under its own message
// rather than ending the test. Only the start of the line is matched.
TEST_F(play_explore_test, RaisingMetamethodsOfTheTableAreReportedNotFatal) {
    run_lua("setmetatable(explore, {__index = function() error('no such field') end})");
    mode().update(0.05);
    bool reported = false;
    for (const std::string& line : take_log())
        reported |= line.rfind("* play explore fatal: reading the table explore failed", 0) == 0;
    EXPECT_TRUE(reported);
}

// view_angle is read in units of pi, so 0.25 becomes pi/4, while tilt_angle is taken as given. The
// mode writes is_player_inside back as false, and the sound listener follows the camera centre.
TEST_F(play_explore_test, ViewFieldsAreReadAndThePlayerInsideFlagWritten) {
    run_lua(
        "explore.view_altitude = 12; explore.view_angle = 0.25; explore.tilt_angle = 0.5; "
        "explore.view_center_x = 20; explore.view_center_y = 21; explore.view_center_z = 2");
    mode().update(0.05);
    EXPECT_EQ(mode().view_altitude, 12);
    EXPECT_DOUBLE_EQ(mode().view_angle, 0.25 * std::numbers::pi);
    EXPECT_EQ(mode().tilt_angle, 0.5);
    EXPECT_EQ(mode().view_center, (vecco<double, 3>(20, 21, 2)));
    EXPECT_EQ(lua_text("explore.is_player_inside"), "false");
    EXPECT_EQ(mode().listener.position, mode().camera.get_center());

    // warp_camera moves the camera to the read values at once, with no smoothing.
    mode().warp_camera();
    EXPECT_EQ(mode().camera.get_altitude(), 12);
    EXPECT_DOUBLE_EQ(mode().camera.get_angle(), 0.25 * std::numbers::pi);
}

TEST_F(play_explore_test, KeysAndMouseReachTheScript) {
    sdl_key_names_init();
    // Counts up from key code 1 to the first code with no name, so case 2 can check that such a
    // key reaches keydown with an empty name.
    int unnamed = 1;
    while (!get_key_name_from_sdl_key(unnamed).empty()) ++unnamed;
    struct event_case {
        SDL_Event event;
        const char* calls;
    };
    std::vector<event_case> cases(6);
    cases[0].event.type = SDL_KEYDOWN;
    cases[0].event.key.keysym.sym = SDLK_a;
    cases[0].calls = "explore.keydown:a";
    cases[1].event.type = SDL_KEYUP;
    cases[1].event.key.keysym.sym = SDLK_a;
    // A key release reaches the script as keypressed, not as keyup.
    cases[1].calls = "explore.keypressed:a";
    cases[2].event.type = SDL_KEYDOWN;
    cases[2].event.key.keysym.sym = static_cast<SDLKey>(unnamed);
    cases[2].calls = "explore.keydown:";
    cases[3].event.type = SDL_MOUSEBUTTONDOWN;
    cases[3].event.button.button = 3;
    cases[3].calls = "explore.mousebutton:3:true";
    cases[4].event.type = SDL_MOUSEBUTTONUP;
    cases[4].event.button.button = 1;
    cases[4].calls = "explore.mousebutton:1:false";
    cases[5].event.type = SDL_MOUSEMOTION;
    cases[5].event.motion.x = 17;
    cases[5].event.motion.y = 9;
    cases[5].calls = "explore.mousemotion";
    for (event_case& k : cases) {
        // notice returns false for each of these events.
        EXPECT_FALSE(mode().notice(&k.event));
        EXPECT_EQ(take_calls(), k.calls);
    }
    // Mouse motion stores the window position with z 0.
    EXPECT_EQ(mode().mouse_pos, (vecco<double, 3>(17, 9, 0)));
}

TEST_F(play_explore_test, LensEffectsByNameDrawnInZOrderThenNameOrder) {
    mode().set_lenseffect("c", mkref<lenseffect>(new probe_effect(0.2)));
    mode().set_lenseffect("a", mkref<lenseffect>(new probe_effect(0.3)));
    mode().set_lenseffect("b", mkref<lenseffect>(new probe_effect(0.2)));
    mode().set_lenseffect("d", mkref<lenseffect>(new probe_effect(0)));
    EXPECT_TRUE(mode().has_lenseffect("a"));
    // Setting a null effect under a name that is not held adds nothing, so four remain; setting
    // null under "d" removes it.
    mode().set_lenseffect("missing", ref<lenseffect>());
    EXPECT_EQ(mode().lenseffects.size(), 4u);
    mode().set_lenseffect("d", ref<lenseffect>());
    EXPECT_FALSE(mode().has_lenseffect("d"));
    mode().update(0.05);
    std::vector<double> order;
    for (const ref<lenseffect>& e : mode().sorted_lenseffects) order.push_back(e->z_order());
    EXPECT_EQ(order, (std::vector<double>{0.2, 0.2, 0.3}));
    // b and c share z 0.2, and the tie goes to name order, so b comes first.
    EXPECT_EQ(mode().sorted_lenseffects[0].get(), mode().lenseffects["b"].get());
}

// A second open is refused without reaching the script. The first close reaches explore.close, and
// a second close is refused.
TEST_F(play_explore_test, OpeningTwiceOrClosingTwiceIsRefused) {
    mode().open();
    EXPECT_TRUE(logged(take_log(), "* play explore open fatal: already open"));
    EXPECT_EQ(take_calls(), "");
    mode().close();
    EXPECT_EQ(take_calls(), "explore.close");
    mode().close();
    EXPECT_TRUE(logged(take_log(), "* play explore close fatal: not open"));
    EXPECT_EQ(take_calls(), "");
}

}  // namespace
