// The jump and hover kinds: the jump's sequences at 0.01 s and 0.05 s, a speed of 0 that never
// lands, a velocity it adds to; the hover's base, its 2 s wave and its lists that are not lists.
#include "world/mover_jump.h"

#include <algorithm>
#include <cmath>

#include "mover_fixture.h"
#include "world/mover_hover.h"

namespace {

using v3 = vecco<double, 3>;

// An empty subclass that groups the jump and hover tests under one fixture name.
class mover_height : public mover_fixture {};

TEST_F(mover_height, jump_at_hundredths_rises_about_six_hundredths_and_lands_on_its_base) {
    mover_jump* jump = make_as<mover_jump>("{type = 'jump'}");
    particle body;
    body.p = v3(1, 2, -0.5);
    // The take-off adds -5 to v.z (up is negative).
    jump->apply(&body, 0);  // the take-off, when the mover is set
    EXPECT_EQ(body.v[2], -5);
    double highest = body.p[2];
    // Gravity 150 adds 1.5 per 0.01 s step, and the position moves by the new velocity: -0.035,
    // -0.02 and -0.005, which sum to the 0.06 rise checked below.
    const double speeds[] = {-3.5, -2, -0.5, 1};
    for (double speed : speeds) {
        jump->apply(&body, 0.01);
        EXPECT_NEAR(body.v[2], speed, 1e-12);
        highest = std::min(highest, body.p[2]);
    }
    // After the fourth step the velocity already points down; keep stepping until the landing
    // changes the phase.
    while (jump->phase == mover_jump::in_the_air) {
        jump->apply(&body, 0.01);
        highest = std::min(highest, body.p[2]);
    }
    EXPECT_NEAR(highest, -0.5 - 0.06, 0.005);
    // Exact, not near: the landing puts the body back on the height it took off from and stops it.
    EXPECT_EQ(body.p[2], -0.5);
    EXPECT_EQ(body.v[2], 0);
    jump->apply(&body, 0.01);  // landed: inert
    EXPECT_EQ(body.p, v3(1, 2, -0.5));
}

// With jump speed 0, ten 0.1 s steps give v.z = 150 × 1 and z = 1.5 × (1 + … + 10) = 82.5, with
// each step moving by the new velocity. With gravity 0 the take-off turns -1 into -6, which 0.1 s
// turns into z = -0.6.
TEST_F(mover_height, jump_edges) {
    const struct {
        const char* why;
        const char* description;
        double v_before;
        double dt;
        int steps;
        int phase;
        double p_z, v_z;
    } cases[] = {
        {"a step of 0.05 s turns -5 into +2.5 and moves 0.125 down, which lands at once",
         "{type = 'jump'}", 0, 0.05, 1, mover_jump::landed, 0, 0},
        // Odd but intended: the landing test multiplies by the jump speed, so it never lands.
        {"jump speed 0 falls for as long as it is attached", "{type = 'jump', jump_speed = 0}", 0,
         0.1, 10, mover_jump::in_the_air, 150 * 0.01 * 55, 150},
        {"the take-off adds to a vertical velocity already there", "{type = 'jump', gravity = 0}",
         -1, 0.1, 1, mover_jump::in_the_air, -0.6, -6},
    };
    for (const auto& c : cases) {
        mover_jump* jump = make_as<mover_jump>(c.description);
        particle body;
        body.v[2] = c.v_before;
        // The take-off comes first, at dt 0, before the timed steps.
        jump->apply(&body, 0);
        for (int i = 0; i < c.steps; ++i) jump->apply(&body, c.dt);
        EXPECT_EQ(jump->phase, c.phase) << c.why;
        EXPECT_NEAR(body.p[2], c.p_z, 1e-9) << c.why;
        EXPECT_NEAR(body.v[2], c.v_z, 1e-9) << c.why;
    }
}

// Rate π gives a 2 s period, so 200 steps of 0.01 s make one full wave. At 0.5 s the body stands
// at the base -2 plus the range 0.5.
TEST_F(mover_height, hover_waves_between_its_bounds_with_a_two_second_period) {
    const ref<mover> hover =
        make("{type = 'hover', base_altitude = -2, layers = {{rate = math.pi, range = 0.5}}}");
    particle body;
    // The starting extremes lie beyond every value the wave can reach, so the first sample
    // replaces both.
    double low = 0, high = -10;
    for (int step = 1; step <= 200; ++step) {
        hover->apply(&body, 0.01);
        low = std::min(low, body.p[2]);
        high = std::max(high, body.p[2]);
        if (step == 50) {
            EXPECT_NEAR(body.p[2], -1.5, 1e-9);  // a quarter period: the crest
        }
    }
    EXPECT_NEAR(low, -2.5, 1e-9);
    EXPECT_NEAR(high, -1.5, 1e-9);
    EXPECT_NEAR(body.p[2], -2, 1e-9);  // a whole period later, back at the base
}

TEST_F(mover_height, hover_descriptions) {
    const struct {
        const char* why;
        const char* description;
        std::size_t layers;
        const char* log;
    } cases[] = {
        {"no layers holds the base", "{type = 'hover', base_altitude = -3}", 0, ""},
        {"layers that is not a table is an empty list",
         "{type = 'hover', base_altitude = -3, layers = 7}", 0,
         "! mover hover lua init warning: layers is not a table, no waves\n"},
        {"an element that is not a table is left out",
         "{type = 'hover', base_altitude = -3, layers = {'x', {range = 0}}}", 1,
         "! mover hover lua init warning: layer 1 is not a table, skipping\n"},
    };
    for (const auto& c : cases) {
        std::string log;
        // The pointer stays valid only while the fixture holds the mover, that is until the next
        // make_as.
        mover_hover* hover = make_as<mover_hover>(c.description, &log);
        EXPECT_EQ(hover->layers.size(), c.layers) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
        particle body;
        body.p = v3(4, 4, 4);
        hover->apply(&body, 0);  // no time: nothing
        EXPECT_EQ(body.p[2], 4) << c.why;
        // Any time at all sets z to the base and leaves x and y alone; a range of 0 adds nothing.
        hover->apply(&body, 0.1);
        EXPECT_EQ(body.p, v3(4, 4, -3)) << c.why;
    }
}

}  // namespace
