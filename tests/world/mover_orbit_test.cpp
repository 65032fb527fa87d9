// The orbit and arc kinds: the defaults' circle, a missing centre sprite, the start radius
// with a height difference, facing the centre; the arc's 4 s of progress and its bulge, a start
// on the target, the three-dimensional limit of a step, and a speed that is not positive.
#include "world/mover_orbit.h"

#include <cmath>
#include <numbers>

#include "mover_fixture.h"
#include "world/mover_arc.h"

namespace {

using v3 = vecco<double, 3>;
constexpr double pi = std::numbers::pi;

class mover_curves : public mover_fixture {};

TEST_F(mover_curves, orbit_with_the_defaults_circles_at_a_quarter_turn_per_second) {
    mover_orbit* orbit = make_as<mover_orbit>("{type = 'orbit'}");
    particle body;
    body.p = v3(5, 0, 0);
    orbit->apply(&body, 0);  // no time: no start values either
    EXPECT_FALSE(orbit->started);
    for (int step = 1; step <= 20; ++step) {
        orbit->apply(&body, 0.1);
        EXPECT_DOUBLE_EQ(orbit->range, 5) << step;
        EXPECT_NEAR(orbit->altitude, std::max(-1.0, -0.1 * step), 1e-12) << step;
        EXPECT_NEAR(orbit->theta, pi / 2 * 0.1 * step, 1e-12) << step;
    }
    // After 2 s the goal stands half a turn round, at (-5, 0); the blended velocity keeps the
    // sprite close behind it.
    EXPECT_NEAR(std::hypot(body.p[0], body.p[1]), 5, 0.5);
    EXPECT_LT(body.p[0], -4);
}

TEST_F(mover_curves, orbit_starts_from_the_full_distance_and_eases_toward_its_values) {
    const struct {
        const char* why;
        const char* description;
        v3 start;
        double range_after_4_steps;
    } cases[] = {
        {"a height difference counts in the start radius, which then eases at 2.5/s",
         "{type = 'orbit', range_base = 2}", v3(3, 0, -4), 4},
        {"a missing centre sprite circles the centre point",
         "{type = 'orbit', center_sprite = 'gone', center_x = 1, range_base = 9}", v3(1, 3, 0), 4},
        {"an ease step beyond the goal stops on it", "{type = 'orbit', range_base = 4.5}",
         v3(5, 0, 0), 4.5},
    };
    for (const auto& c : cases) {
        mover_orbit* orbit = make_as<mover_orbit>(c.description);
        particle body;
        body.p = c.start;
        for (int i = 0; i < 4; ++i) orbit->apply(&body, 0.1);
        EXPECT_NEAR(orbit->range, c.range_after_4_steps, 1e-12) << c.why;
    }
}

TEST_F(mover_curves, orbit_faces_its_centre_sprite_when_asked) {
    add("tree", v3(2, 2, 0));
    const ref<mover> orbit = make(
        "{type = 'orbit', center_sprite = 'tree', face_center_flag = true,"
        " face_attenuation_alpha = 1, theta_rate = 0}");
    particle body;
    body.p = v3(4, 2, 0);
    orbit->apply(&body, 0.1);
    EXPECT_NEAR(body.face_angle, pi, 1e-12);  // the tree lies west
}

TEST_F(mover_curves, arc_takes_four_seconds_to_a_target_four_tiles_away) {
    mover_arc* arc = make_as<mover_arc>("{type = 'arc', x = 4, bounce_attenuation_alpha = 1}");
    particle body;
    for (int step = 1; step <= 20; ++step) arc->apply(&body, 0.1);
    EXPECT_DOUBLE_EQ(arc->progress_rate, 0.25);
    EXPECT_NEAR(arc->progress, 0.5, 1e-12);
    // Halfway the height aimed at is the straight line's plus 3 (lower: z grows downward),
    // and with beta 1 the step reaches it.
    EXPECT_NEAR(body.p[2], 3, 1e-9);
    for (int step = 21; step <= 41; ++step) arc->apply(&body, 0.1);
    EXPECT_EQ(arc->progress, 1);
    EXPECT_NEAR(body.p[2], 0, 1e-9);
}

TEST_F(mover_curves, arc_edges) {
    const struct {
        const char* why;
        const char* description;
        v3 start;
        double progress;
        v3 p;
        const char* log;
    } cases[] = {
        {"started on its target: the first step ends the way",
         "{type = 'arc', x = 1, y = 1, z = 1}", v3(1, 1, 1), 1, v3(1, 1, 1), ""},
        {"a step goes at most speed x dt, measured in three dimensions",
         "{type = 'arc', x = 3, z = 4, height = 0, velocity_attenuation_alpha = 1,"
         " bounce_attenuation_alpha = 0}",
         v3(), 0.02, v3(0.06, 0, 0), ""},
        {"speed 0 does not advance", "{type = 'arc', x = 3, speed = 0}", v3(), 0, v3(),
         "! mover arc apply warning: speed 0 is not positive, so not advancing\n"},
    };
    for (const auto& c : cases) {
        mover_arc* arc = make_as<mover_arc>(c.description);
        particle body;
        body.p = c.start;
        testing::internal::CaptureStdout();
        arc->apply(&body, 0.1);
        arc->apply(&body, 0);  // no time: nothing
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_NEAR(arc->progress, c.progress, 1e-12) << c.why;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(body.p[i], c.p[i], 1e-12) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
    }
}

}  // namespace
