// The warp and drag kinds: placing on the ground with the warp's own height fed back, fixed
// velocities and facings; slowing down, coasting and stopping exactly.
#include "world/mover_warp.h"

#include <gtest/gtest.h>

#include "mover_fixture.h"
#include "world/mover_drag.h"

namespace {

using v3 = vecco<double, 3>;

// Every case starts the body at (1, 1, 0) with velocity (1, 2, 3) and facing 0.5, so each field
// that comes out unchanged shows the flag left it alone. The first case's key is (3.5, 3.5, 5);
// that point lies on tile (3, 3), which is set to altitude -1, so the body ends at -1 and not 5.
TEST_F(mover_fixture, warp_table) {
    set_altitude(3, 3, -1);
    const struct {
        const char* why;
        const char* description;
        v3 p_after, v_after;
        double face_after;
    } cases[] = {
        {"placed on the terrain of its tile",
         "{type = 'warp', x = 3.5, y = 3.5, z = 5}",
         {3.5, 3.5, -1},
         {1, 2, 3},
         0.5},
        {"ignore_terrain keeps the key's height",
         "{type = 'warp', x = 3.5, y = 3.5, z = 5,"
         " ignore_terrain = true}",
         {3.5, 3.5, 5},
         {1, 2, 3},
         0.5},
        {"velocity_flag sets the velocity and leaves the place",
         "{type = 'warp', velocity_flag = true, x = 3, y = 2, z = 1}",
         {1, 1, 0},
         {3, 2, 1},
         0.5},
        {"face_flag also sets the facing",
         "{type = 'warp', x = 1, y = 1, face_flag = true,"
         " face_angle = 2}",
         {1, 1, 0},
         {1, 2, 3},
         2},
    };
    for (const auto& c : cases) {
        ref<mover> m = make(c.description);
        particle body;
        body.p = v3(1, 1, 0);
        body.v = v3(1, 2, 3);
        body.face_angle = 0.5;
        // A step of zero time is used so that the table checks only what the warp sets.
        m->apply(&body, 0);
        EXPECT_EQ(body.p, c.p_after) << c.why;
        EXPECT_EQ(body.v, c.v_after) << c.why;
        EXPECT_EQ(body.face_angle, c.face_after) << c.why;
    }
}

// The ground query starts from the warp's own height as the last step left it, and what it
// finds is kept for the next step.
TEST_F(mover_fixture, warp_feeds_its_own_height_back) {
    set_altitude(3, 3, -1);
    ref<mover> m = make("{type = 'warp', x = 3.5, y = 3.5, z = 7}");
    // The static_cast holds only because make builds a mover_warp for the kind 'warp'.
    mover_warp& warp = static_cast<mover_warp&>(*m);
    particle body;
    // The first step finds the ground of tile (3, 3) and stores it in the warp's own z, so warp.z
    // goes from 7 to -1.
    m->apply(&body, 0.1);
    EXPECT_EQ(warp.z, -1);
    set_altitude(3, 3, -2);
    // The body is moved back to the origin so that the second step must place it again from the
    // warp's keys.
    body.p = v3();
    m->apply(&body, 0.1);
    // Both the stored height and the body follow the new ground of -2.
    EXPECT_EQ(warp.z, -2);
    EXPECT_EQ(body.p, v3(3.5, 3.5, -2));
}

// In the slow-rate case the speed of (3, 4, 0) is 5, and 2 per second over 0.5 s takes 1 from it,
// leaving 4 along the same direction, which is (2.4, 3.2, 0). The expected positions are the new
// velocity times dt, as in the factor case: 1 × 0.5 = 0.5. In the stopping case, 10 × 0.5 = 5
// exceeds the speed of 1, so the velocity ends at zero.
TEST_F(mover_fixture, drag_table) {
    const struct {
        const char* why;
        const char* description;
        v3 v;
        double dt;
        v3 v_after, p_after;
    } cases[] = {
        {"the defaults leave the velocity and integrate the position",
         "{type = 'drag'}",
         {3, 4, 0},
         0.5,
         {3, 4, 0},
         {1.5, 2, 0}},
        {"the factor applies once per step",
         "{type = 'drag', drag_alpha = 0.5}",
         {2, 0, 0},
         0.5,
         {1, 0, 0},
         {0.5, 0, 0}},
        {"the slow rate takes speed per second along the velocity",
         "{type = 'drag', slow_rate = 2}",
         {3, 4, 0},
         0.5,
         {2.4, 3.2, 0},
         {1.2, 1.6, 0}},
        {"a speed lost completely stops exactly, never reverses",
         "{type = 'drag', slow_rate = 10}",
         {1, 0, 0},
         0.5,
         {0, 0, 0},
         {0, 0, 0}},
        {"a negative slow rate starts a still body eastward",
         "{type = 'drag', slow_rate = -1}",
         {0, 0, 0},
         0.5,
         {1, 0, 0},
         {0.5, 0, 0}},
        {"no time does nothing",
         "{type = 'drag', slow_rate = 10}",
         {1, 0, 0},
         0,
         {1, 0, 0},
         {0, 0, 0}},
    };
    for (const auto& c : cases) {
        ref<mover> m = make(c.description);
        particle body;
        body.v = c.v;
        m->apply(&body, c.dt);
        // A tolerance is used because values such as 2.4 and 3.2 have no exact binary form.
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(body.v[i], c.v_after[i], 1e-12) << c.why;
            EXPECT_NEAR(body.p[i], c.p_after[i], 1e-12) << c.why;
        }
    }
}

}  // namespace
