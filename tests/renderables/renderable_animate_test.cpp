// The animate renderable's update maths, mode by mode, from the edge cases that matter:
// first periods, carried overshoot, rest states, wraps and neutral results for bad values.
#include "renderables/renderable_animate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "support/lua_test_state.h"
#include "util/particle.h"

namespace {

const double pi = std::numbers::pi;

struct built {
    ref<renderable> made;
    renderable_animate* animate = nullptr;
    std::string printed;
};

built build(lua_test_state& L, const std::string& keys) {
    L.push("{type='animate', base={type='none'}, " + keys + "}");
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    built out;
    out.made = generate_renderable(L);
    out.printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top);
    lua_pop(L, 1);
    out.animate = dynamic_cast<renderable_animate*>(out.made.get());
    EXPECT_NE(out.animate, nullptr) << keys;
    return out;
}

TEST(animate_renderable, ModeWordsAndTheirWarnings) {
    lua_test_state L;
    const struct {
        const char* keys;
        int mode;
        const char* printed;
    } cases[] = {
        {"mode='jumper'", renderable_animate::mode_jumper, ""},
        {"mode='flasher'", renderable_animate::mode_flasher, ""},
        // Missing: the empty word between the quotes.
        {"", 0, "! sprite animate lua init warning: unknown mode ``'', switching to none\n"},
        // Words are compared exactly.
        {"mode='Rocker'", 0,
         "! sprite animate lua init warning: unknown mode ``Rocker'', switching to none\n"},
        // An axis outside 0 to 2 is refused: the slide stays at 0.
        {"mode='slider', slider_axis=3", renderable_animate::mode_slider,
         "! sprite animate lua init warning: slider axis 3 is not 0, 1 or 2, sliding nothing\n"},
        // A jump of period 0 would wrap by 0: the jumper stays on the ground.
        {"mode='jumper', jumper_clip=0", renderable_animate::mode_jumper,
         "! sprite animate lua init warning: jumper clip or time is 0, not jumping\n"},
        {"mode='jumper', jumper_time=0", renderable_animate::mode_jumper,
         "! sprite animate lua init warning: jumper clip or time is 0, not jumping\n"},
    };
    for (const auto& c : cases) {
        built b = build(L, c.keys);
        EXPECT_EQ(b.animate->mode, c.mode) << c.keys;
        EXPECT_EQ(b.printed, c.printed) << c.keys;
    }
}

// One value of the animation after updates of dt, each row a mode's edge case.
TEST(animate_renderable, UpdateMathsByMode) {
    lua_test_state L;
    using value = std::function<double(const renderable_animate&)>;
    const struct {
        const char* keys;
        double dt;
        int steps;
        value read;
        double expected;
    } cases[] = {
        // Rocker: half a turn of phase per second at rate 1, wrapped to 2 pi.
        {"mode='rocker'", 0.5, 1, [](auto& a) { return a.rocker_phase; }, pi / 2},
        {"mode='rocker'", 0.5, 4, [](auto& a) { return a.rocker_phase; }, 0},
        // Slider: the same phase speed.
        {"mode='slider', slider_rate=2", 0.25, 1, [](auto& a) { return a.slider_phase; }, pi / 2},
        // Grower: radians per second; the damping period's step multiplies the scale.
        {"mode='grower', grower_rate=1, grower_dampen_factor_x=0.5", 0.1, 1,
         [](auto& a) { return a.grower_scale[0]; }, 0.05},
        {"mode='grower', grower_dampen_factor_x=0.5, grower_dampen_time=1", 0.5, 1,
         [](auto& a) { return a.grower_scale[0]; }, 0.1},
        // Switcher (on 1, off 2): the counter starts at 0, so the first update switches.
        {"mode='switcher', switcher_time=1, switcher_time_off=2", 0.1, 1,
         [](auto& a) { return a.switcher_state; }, 1},
        {"mode='switcher', switcher_time=1, switcher_time_off=2", 0.1, 1,
         [](auto& a) { return a.switcher_counter; }, 0.9},
        // Overshoot is carried: switched at 0.6 s with 0.4 left, plain at 1.2 s with 1.8 left.
        {"mode='switcher', switcher_time=1, switcher_time_off=2", 0.6, 3,
         [](auto& a) { return a.switcher_state; }, 0},
        {"mode='switcher', switcher_time=1, switcher_time_off=2", 0.6, 3,
         [](auto& a) { return a.switcher_counter; }, 1.2},
        // Hover damps only when the timer goes below 0, not at 0.
        {"mode='hover', hover_dampen_factor=0.5, hover_dampen_time=0.5", 0.5, 1,
         [](auto& a) { return a.hover_range; }, 0.5},
        {"mode='hover', hover_dampen_factor=0.5, hover_dampen_time=0.5", 0.5, 2,
         [](auto& a) { return a.hover_range; }, 0.25},
        // Spinner wraps at 2 pi.
        {"mode='spinner', spinner_rate=4", 1, 2, [](auto& a) { return a.spinner_counter; },
         std::fmod(8.0, 2 * pi)},
        // Exploder: the scale grows by the rate before this update's acceleration.
        {"mode='exploder'", 1, 1, [](auto& a) { return a.exploder_scale; }, 2},
        {"mode='exploder'", 1, 2, [](auto& a) { return a.exploder_scale; }, 4},
        // Stretcher grows linearly.
        {"mode='stretcher', stretcher_rate_z=0.5", 2, 1,
         [](auto& a) { return a.stretcher_scale[2]; }, 2},
        // Jumper: height 2 every 2 s; the top of the hop at 1 s.
        {"mode='jumper'", 0.5, 2, [](auto& a) { return a.jumper_offset; }, -2},
        {"mode='jumper'", 0.5, 4, [](auto& a) { return a.jumper_offset; }, 0},
        // With clip 0.5 only the rising half, still every 2 s: at 1 s three quarters up.
        {"mode='jumper', jumper_clip=0.5", 0.5, 2, [](auto& a) { return a.jumper_offset; }, -1.5},
        {"mode='jumper', jumper_clip=0.5", 0.5, 4, [](auto& a) { return a.jumper_counter; }, 0},
        // A jumper refused for its zero clip stays on the ground.
        {"mode='jumper', jumper_clip=0", 0.5, 3, [](auto& a) { return a.jumper_offset; }, 0},
        // Flasher: shown while the counter has not run out before the update.
        {"mode='flasher'", 0.05, 2, [](auto& a) { return a.flasher_flag; }, 1},
        {"mode='flasher'", 0.05, 3, [](auto& a) { return a.flasher_flag; }, 0},
        // Bouncer: reaching the floor exactly is not beyond it; past it, it bounces back with
        // 0.8 of its speed (12.5 after 0.25 s).
        {"mode='bouncer'", 0.2, 1, [](auto& a) { return a.bouncer_speed; }, 10},
        {"mode='bouncer'", 0.25, 1, [](auto& a) { return a.bouncer_height; }, 0},
        {"mode='bouncer'", 0.25, 1, [](auto& a) { return a.bouncer_speed; }, -10},
        {"mode='bouncer'", 0.25, 1, [](auto& a) { return a.bouncer_ended; }, 0},
        // Below speed 5 at the floor it rests, with no twist left.
        {"mode='bouncer', bouncer_height=-0.01", 0.03, 1, [](auto& a) { return a.bouncer_ended; },
         1},
        {"mode='bouncer', bouncer_height=-0.01", 0.03, 1,
         [](auto& a) { return a.bouncer_twist.m[0]; }, 1},
        // Starting at rest on the floor.
        {"mode='bouncer', bouncer_endstate_flag=true, bouncer_floor=3", 1, 1,
         [](auto& a) { return a.bouncer_height; }, 3},
        // Each bounce's twist amount decays by the factor, unless held.
        {"mode='bouncer'", 0.25, 1, [](auto& a) { return a.bouncer_twist_amt; }, 0.1 * 0.8 * 0.8},
        {"mode='bouncer', bouncer_twist_hold_flag=true", 0.25, 1,
         [](auto& a) { return a.bouncer_twist_amt; }, 0.1},
    };
    for (const auto& c : cases) {
        built b = build(L, c.keys);
        for (int i = 0; i < c.steps; ++i) b.made->update(nullptr, c.dt);
        EXPECT_NEAR(c.read(*b.animate), c.expected, 1e-9) << c.keys << " x" << c.steps;
    }
}

TEST(animate_renderable, BlinkerPeriodsFollowItsGenerator) {
    lua_test_state L;
    built b = build(L, "mode='blinker', seed=7");
    rngen mirror;
    mirror.seed(7);
    // The first wait is r x 1.5 s, then blinks of (3r + 1) x 0.1 s and waits of (3r + 1) x 1.5 s.
    EXPECT_NEAR(b.animate->blinker_timer, mirror.get() * 1.5, 1e-12);
    const double first = b.animate->blinker_timer;
    b.made->update(nullptr, first);
    EXPECT_EQ(b.animate->blinker_state, 1);
    const double blink = (3 * mirror.get() + 1) * 0.1;
    EXPECT_NEAR(b.animate->blinker_timer, ((mirror.get() - 0.5) * 0 + 1) * blink, 1e-12);
    EXPECT_GE(blink, 0.1);
    EXPECT_LE(blink, 0.4);
    b.made->update(nullptr, blink);
    EXPECT_EQ(b.animate->blinker_state, 0);
    const double wait = (3 * mirror.get() + 1) * 1.5;
    EXPECT_NEAR(b.animate->blinker_timer, wait, 1e-12);
}

TEST(animate_renderable, RockerAltistepRestartsFromUprightTheOtherWay) {
    lua_test_state L;
    const struct {
        double phase, prev_z, z, expected;
    } cases[] = {
        {0.2, 0, 0.4, 0.2},      // same half-unit level: phase goes on (dt 0)
        {0.2, 0, 0.6, pi},       // stepped up a level from a phase near 0: swing from pi
        {pi, 0, -0.1, 0},        // from a phase between pi/2 and 3pi/2: back to 0
        {pi / 2, 0.4, 0.5, pi},  // pi/2 itself is not strictly inside
    };
    for (const auto& c : cases) {
        built b = build(
            L, "mode='rocker', rocker_altistep_flag=true, rocker_phase=" + std::to_string(c.phase));
        b.animate->rocker_phase = c.phase;
        particle body;
        body.prev_p = {0, 0, c.prev_z};
        body.p = {0, 0, c.z};
        b.made->update(&body, 0);
        EXPECT_NEAR(b.animate->rocker_phase, c.expected, 1e-12) << c.phase << " " << c.z;
    }
}

}  // namespace
