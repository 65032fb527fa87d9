// The sway spring: a hand-computed step table, the limits, the noise ring, the report
// without a body and the description defaults.
#include "renderables/swaysim.h"

#include <gtest/gtest.h>

#include <string>

#include "support/lua_test_state.h"
#include "util/particle.h"

namespace {

using v3 = vecco<double, 3>;

// Without noise and breeze the spring follows the push and its own pull, which can be
// worked out by hand: mass 2, snapback 1, snapspeed 10, dampening 0.5, the push (6, 0, 0)
// limited from 3 to 2 per second squared.
TEST(swaysim, StepsMatchTheHandComputedTable) {
    swaysim s;
    s.init(2, 1, 10, 0.5, 0, 0, 100, 0.5, 7);
    particle body;
    body.sway_f = v3(6, 0, 0);
    const struct {
        double dt;
        double position, velocity;
    } steps[] = {
        // Capped to 0.1: v = 0.1 * 2 = 0.2, p = 0.02, then damped once: v = 0.1.
        {0.25, 0.02, 0.1},
        // Pull 0.02^2 * 10 = 0.004: v = 0.1 + 0.05 * 1.996, p = 0.02 + 0.05 v, damped once.
        {0.05, 0.02999, 0.0999},
        // Pull 0.02999^2 * 10; the damping timer reaches exactly 0, so no damping.
        {0.05, 0.0399625149975, 0.19945029995},
    };
    for (const auto& step : steps) {
        s.update(&body, step.dt);
        EXPECT_EQ(s.acceleration, v3(3, 0, 0));  // stored before the limit
        EXPECT_NEAR(s.position[0], step.position, 1e-12) << "dt " << step.dt;
        EXPECT_NEAR(s.velocity[0], step.velocity, 1e-12) << "dt " << step.dt;
        EXPECT_EQ(s.position[1], 0);
        EXPECT_EQ(s.velocity[2], 0);
    }
    EXPECT_EQ(body.p, v3());  // the body is never moved
}

TEST(swaysim, PositionAndVelocityStayWithinTheirLimits) {
    swaysim s;
    s.init(1, 0.1, 1, 1, 1, 0.5, 0.3, 0.05, 3);
    particle body;
    body.sway_f = v3(50, -20, 5);
    for (int i = 0; i < 200; ++i) {
        s.update(&body, 0.07);
        ASSERT_LE(s.position.length(), 0.05 + 1e-12) << "update " << i;
        ASSERT_LE(s.velocity.length(), 0.3 + 1e-12) << "update " << i;
    }
}

TEST(swaysim, RestStaysRestAndTheNoiseRingAdvancesByTwo) {
    swaysim s;
    s.init(1, 1, 100, 0.9, 0.1, 0, 100, 0.5, 1);
    ASSERT_EQ(s.noise_table.size(), 101u);
    for (double v : s.noise_table) {
        EXPECT_GE(v, -1.0);
        EXPECT_LE(v, 1.0);
    }
    particle body;
    // 50 updates read entries 0..99; the 51st reads 100 and wraps to 0, the next reads 1, 2.
    for (int i = 1; i <= 52; ++i) {
        s.update(&body, 0.1);
        const int expected = i <= 50 ? 2 * i : (i == 51 ? 1 : 3);
        ASSERT_EQ(s.noise_index, expected) << "update " << i;
    }
    EXPECT_EQ(s.position, v3());
    EXPECT_EQ(s.velocity, v3());
}

TEST(swaysim, NoiseIsHorizontalFromTwoTableValuesAndScalesWithThePush) {
    swaysim s;
    s.init(1, 1, 100, 1, 1, 0, 100, 0.5, 11);
    particle body;
    body.sway_f = v3(1, 0, 0);
    const double x = s.noise_table[0], y = s.noise_table[1];
    const double len = std::sqrt(x * x + y * y);
    s.update(&body, 0.1);
    EXPECT_NEAR(s.velocity[0], 0.1 * (1 + x / len), 1e-12);
    EXPECT_NEAR(s.velocity[1], 0.1 * (y / len), 1e-12);
    EXPECT_EQ(s.velocity[2], 0);
}

TEST(swaysim, ZeroStepChangesOnlyThePushAndTheNoiseIndex) {
    swaysim s;
    s.init(1, 1, 100, 0.9, 0.1, 0.3, 100, 0.5, 5);
    particle body;
    body.sway_f = v3(0, 4, 0);
    s.update(&body, 0.1);
    const swaysim before = s;
    body.sway_f = v3(0, 0, 8);
    s.update(&body, 0);
    EXPECT_EQ(s.acceleration, v3(0, 0, 8));
    EXPECT_EQ(s.noise_index, before.noise_index + 2);
    EXPECT_EQ(s.position, before.position);
    EXPECT_EQ(s.velocity, before.velocity);
    EXPECT_EQ(s.breeze, before.breeze);
}

TEST(swaysim, SameSeedSameSpring) {
    swaysim a, b;
    a.init(1, 1, 100, 0.9, 0.3, 0.2, 100, 0.5, 42);
    b.init(1, 1, 100, 0.9, 0.3, 0.2, 100, 0.5, 42);
    EXPECT_NEAR(a.breeze.length(), 0.2, 1e-12);
    particle body;
    body.sway_f = v3(1, 2, 0);
    for (int i = 0; i < 30; ++i) {
        a.update(&body, 0.03);
        b.update(&body, 0.03);
    }
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.velocity, b.velocity);
}

TEST(swaysim, WithoutABodyReportsAndChangesNothing) {
    swaysim s;
    s.init(1, 1, 100, 0.9, 0.1, 0.5, 100, 0.5, 2);
    particle body;
    body.sway_f = v3(1, 0, 0);
    s.update(&body, 0.1);
    const swaysim before = s;
    testing::internal::CaptureStdout();
    s.update(nullptr, 0.1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* simulation sway update fatal: no body particle for simulation\n");
    EXPECT_EQ(s.position, before.position);
    EXPECT_EQ(s.velocity, before.velocity);
    EXPECT_EQ(s.breeze, before.breeze);
    EXPECT_EQ(s.noise_index, before.noise_index);
    EXPECT_EQ(s.breeze_timer, before.breeze_timer);
}

TEST(swaysim, LuaInitReadsTheKeysWithTheirDefaults) {
    lua_test_state L;
    const struct {
        const char* table;
        double mass, snapback, snapspeed, dampening, noise, breeze, speed, distance;
    } cases[] = {
        {"{}", 1, 1, 100, 0.9, 0.1, 0, 100, 0.5},
        {"{mass=2, snapback=0.5, snapspeed=3, dampening=0.95, noise_factor=0.2, "
         "breeze_factor=0.2, max_speed=3, max_distance=0.1}",
         2, 0.5, 3, 0.95, 0.2, 0.2, 3, 0.1},
        {"{mass='heavy', max_distance=true}", 1, 1, 100, 0.9, 0.1, 0, 100, 0.5},
    };
    for (const auto& c : cases) {
        L.push(c.table);
        const int top = lua_gettop(L);
        swaysim s;
        s.lua_init(L, 9);
        EXPECT_EQ(lua_gettop(L), top);
        lua_pop(L, 1);
        EXPECT_EQ(s.mass, c.mass) << c.table;
        EXPECT_EQ(s.snapback, c.snapback) << c.table;
        EXPECT_EQ(s.snapspeed, c.snapspeed) << c.table;
        EXPECT_EQ(s.dampening, c.dampening) << c.table;
        EXPECT_EQ(s.noise_factor, c.noise) << c.table;
        EXPECT_EQ(s.breeze_factor, c.breeze) << c.table;
        EXPECT_EQ(s.max_speed, c.speed) << c.table;
        EXPECT_EQ(s.max_distance, c.distance) << c.table;
        EXPECT_EQ(s.noise_table.size(), 101u);
        swaysim seeded;
        seeded.init(c.mass, c.snapback, c.snapspeed, c.dampening, c.noise, c.breeze, c.speed,
                    c.distance, 9);
        EXPECT_EQ(s.noise_table, seeded.noise_table);  // seeded with the given seed
    }
}

TEST(swaysim, ZeroMassIsReportedAndUninitialisedSpringIsSafe) {
    swaysim s;
    testing::internal::CaptureStdout();
    s.init(0, 1, 100, 0.9, 0.1, 0, 100, 0.5, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! simulation sway init warning: mass must be finite and non-zero, using 1\n");
    EXPECT_EQ(s.mass, 1);

    swaysim bare;  // init never ran: no noise table to read
    particle body;
    body.sway_f = v3(1, 0, 0);
    bare.update(&body, 0.1);
    EXPECT_EQ(bare.position[1], 0);
    EXPECT_GT(bare.position[0], 0);
}

// The spring is not a traced class of its own: the final dump names no "swaysim", and only
// its embedded generator counts (under "rngen").
TEST(swaysim, CountsOnlyItsGenerator) {
    tracer_enable("all");
    {
        swaysim s;
        swaysim copy = s;
        EXPECT_EQ(tracer_count("rngen"), 2);
    }
    EXPECT_EQ(tracer_count("swaysim"), -1);
    tracer_close();
}

}  // namespace
