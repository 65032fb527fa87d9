// The line kind: target and direction modes, the blend, gravity's own vertical speed,
// turning, the below-ground hold and speeds of zero and below.
#include "world/mover_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "mover_fixture.h"

namespace {

constexpr double pi = std::numbers::pi;
using v3 = vecco<double, 3>;

// Each row builds a fresh mover and body and applies one step of dt. A target 0.25 away reached in
// 0.5 s needs v.x 0.5. Speed 2 blended from rest gives v.x 0.2, so 0.5 s moves 0.1. A facing of
// 1.5 lies 0.0708 short of π/2, under 8 × 0.01, so it snaps; from 0 it turns only 0.08 of the way.
TEST_F(mover_fixture, line_table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // With a negative speed the step points away. Speed -1 toward x = 5 over 0.5 s moves x from 1
    // to 0.5 and faces π. Speed -2 along (0, 1) moves y from 1 to 0 and faces -π/2. On the target
    // the away direction has no length, so nothing moves.
    const struct {
        const char* why;
        const char* description;
        v3 p, v;
        double face_angle;
        double dt;
        v3 p_after, v_after;
        double face_after;
    } cases[] = {
        {"a target nearer than one step's travel is reached in one step with alpha 1",
         "{type = 'line', x = 1.25, y = 1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi,
         0.5,
         {1.25, 1, 0},
         {0.5, 0, 0},
         0},
        {"a far target is approached at the speed, blended by alpha",
         "{type = 'line', x = 5, y = 1, speed = 2}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1.1, 1, 0},
         {0.2, 0, 0},
         0},
        {"a vertical-only step heads east: atan2(0, 0) is 0",
         "{type = 'line', x = 1, y = 1, z = -1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi / 2,
         0.25,
         {1, 1, -0.25},
         {0, 0, -1},
         0},
        {"no time does nothing", "{type = 'line', x = 5}", {1, 1, 0}, {}, 0, 0, {1, 1, 0}, {}, 0},
        {"endless time does nothing",
         "{type = 'line', x = 5}",
         {1, 1, 0},
         {},
         0,
         std::numeric_limits<double>::infinity(),
         {1, 1, 0},
         {},
         0},
        {"more than 2 below the ground: the velocity blends, the position stays",
         "{type = 'line', x = 5, y = 1, z = 2.5, velocity_attenuation_alpha = 1}",
         {1, 1, 2.5},
         {},
         0,
         0.5,
         {1, 1, 2.5},
         {1, 0, 0},
         0},
        {"direction mode: the direction times the speed",
         "{type = 'line', direction_flag = true, x = 0, y = 1, speed = 3,"
         " velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi / 2,
         0.5,
         {1, 2.5, 0},
         {0, 3, 0},
         pi / 2},
        {"turning snaps when nearer than 8 dt",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         1.5,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         pi / 2},
        {"turning otherwise covers the fraction 8 dt of the way",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         0.08 * pi / 2},
        {"a facing that is no number restarts at 0 before turning",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         nan,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         0.08 * pi / 2},
        {"disable_turning leaves the facing alone",
         "{type = 'line', x = 1, y = 5, disable_turning = true, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         2,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         2},
        {"a speed of 0 does not advance",
         "{type = 'line', x = 5, y = 1, speed = 0}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
        {"a negative speed walks away from the target, and turns to face its step",
         "{type = 'line', x = 5, y = 1, speed = -1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {0.5, 1, 0},
         {-1, 0, 0},
         pi},
        {"a negative speed walks backwards along the direction",
         "{type = 'line', direction_flag = true, x = 0, y = 1, speed = -2,"
         " velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 0, 0},
         {0, -2, 0},
         -pi / 2},
        {"on the target a negative speed has nowhere to walk away to",
         "{type = 'line', x = 1, y = 1, speed = -1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
        {"zero distance counts as arrived",
         "{type = 'line', x = 1, y = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
    };
    // Rows run in order on the one fixture area, but each mover and body is new, so no row sees
    // another's state.
    for (const auto& c : cases) {
        ref<mover> m = make(c.description);
        particle body;
        body.p = c.p;
        body.v = c.v;
        body.face_angle = c.face_angle;
        // Captured and dropped: the rows check the body only, not the log lines.
        testing::internal::CaptureStdout();
        m->apply(&body, c.dt);
        testing::internal::GetCapturedStdout();
        // All three axes are checked, so the below-ground row proves the position stays put even
        // while v.x blends to 1.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(body.p[i], c.p_after[i], 1e-12) << c.why << " p" << i;
            EXPECT_NEAR(body.v[i], c.v_after[i], 1e-12) << c.why << " v" << i;
        }
        // The facing is compared as a plain number with no wrapping, so π and -π would differ
        // here.
        EXPECT_NEAR(body.face_angle, c.face_after, 1e-12) << c.why;
    }
}

// In direction mode with gravity, the mover keeps its own vertical speed vz. It adds gravity × dt
// to vz each step and moves z by it, apart from the blended velocity.
TEST_F(mover_fixture, line_gravity_drives_its_own_vertical_speed) {
    ref<mover> m = make(
        "{type = 'line', direction_flag = true, x = 1, z = -5, vz = -2, gravity = 4,"
        " velocity_attenuation_alpha = 1, disable_altitude = true}");
    particle body;
    m->apply(&body, 0.5);
    // vz = -2 + 4 * 0.5 = 0: the step has no vertical part; v.z keeps the blended -5.
    EXPECT_NEAR(body.p[2], 0, 1e-12);
    EXPECT_NEAR(body.v[2], -5, 1e-12);
    // vz becomes 0 + 4 × 0.5 = 2, and 2 × 0.5 moves z from 0 to 1.
    m->apply(&body, 0.5);
    EXPECT_NEAR(body.p[2], 1, 1e-12);  // vz = 2
    // vz is state on the mover, kept between steps; the cast holds because the factory made a line
    // for this type.
    EXPECT_EQ(static_cast<mover_line&>(*m).vz, 2);
}

// Any number is a speed, 0 and below included, with no line; a speed that is not finite is
// refused where it is read, and one that is no number at all takes the default silently.
TEST_F(mover_fixture, line_speeds_of_zero_and_below_have_no_line) {
    const struct {
        const char* speed;
        double kept;
        const char* log;
    } cases[] = {
        {"0", 0, ""},
        {"-3", -3, ""},
        {"'fast'", 1, ""},
        {"0/0", 1, "! mover line lua init warning: ``speed'' is not a finite number, keeping 1\n"},
        {"-1/0", 1, "! mover line lua init warning: ``speed'' is not a finite number, keeping 1\n"},
    };
    // The speed text is spliced into an otherwise fixed description, so each row differs only in
    // how the speed is read.
    for (const auto& c : cases) {
        std::string log;
        mover_line* line = make_as<mover_line>(
            std::string("{type = 'line', x = 5, speed = ") + c.speed + "}", &log);
        particle body;
        // Five timed steps have their lines appended to the init log, so a speed of 0 or below
        // must also print nothing while stepping.
        for (int i = 0; i < 5; ++i) log += apply_logged(*line, body, 0.1);
        // 0 and -3 are kept as given; a string, NaN or infinity leaves the default 1.
        EXPECT_EQ(line->speed, c.kept) << c.speed;
        EXPECT_EQ(log, c.log) << c.speed;
    }
}

}  // namespace
