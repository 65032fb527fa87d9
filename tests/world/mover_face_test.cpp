// The face and spin kinds: compass words, angles in turns, points and sprites to face, the
// turn at a rate and its snap, and spinning that wraps within one turn.
#include "world/mover_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "mover_fixture.h"

namespace {

using v3 = vecco<double, 3>;
constexpr double pi = std::numbers::pi;

TEST_F(mover_fixture, face_table) {
    add("other", v3(3, 3, 0));
    // Compass words map to angles with east at 0, south at pi / 2, west at pi and north at 3 pi /
    // 2.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        const char* description;
        double face_angle, dt, face_after;
    } cases[] = {
        {"a compass word with warp_flag is faced at once, also at attachment",
         "{type = 'face', direction = 's', warp_flag = true}", 0, 0, pi / 2},
        {"north is 3 pi / 2", "{type = 'face', direction = 'n', warp_flag = true}", 0, 0,
         3 * pi / 2},
        {"another word reads the angle in turns",
         "{type = 'face', direction = 'x', angle = 0.5,"
         " warp_flag = true}",
         0, 0, pi},
        {"half a turn at the default rate covers 2 dt of the way (from 0, read as 2 pi)",
         "{type = 'face', angle = 0.5}", 0, 0.1, 1.8 * pi},
        {"a remaining distance of exactly 2 dt snaps", "{type = 'face', direction = 'e'}", 0.25,
         0.125, 0},
        {"a little more turns on", "{type = 'face', direction = 'e'}", 0.25, 0.1249,
         0.25 * (1 - 0.2498)},
        {"angle_delta is added to the goal",
         "{type = 'face', direction = 'e', angle_delta = 1,"
         " warp_flag = true}",
         0, 0, 1},
        {"a point to face",
         "{type = 'face', face_position_x = 1, face_position_y = 3,"
         " warp_flag = true}",
         0, 0, pi / 2},
        {"a point on the sprite itself leaves the facing",
         "{type = 'face', face_position_x = 1,"
         " face_position_y = 1, warp_flag = true, direction = 'w'}",
         0.3, 0, 0.3},
        {"a sprite to face, kept over the point",
         "{type = 'face', sprite = 'other',"
         " face_position_x = 5, face_position_y = 1, warp_flag = true}",
         0, 0, pi / 4},
        {"a missing sprite leaves the facing, whatever the word",
         "{type = 'face', sprite = 'nobody', direction = 's', warp_flag = true}", 0.3, 0, 0.3},
        {"a facing that is no number becomes the goal", "{type = 'face', direction = 'w'}", nan,
         0.1, pi},
    };
    for (const auto& c : cases) {
        ref<mover> m = make(c.description);
        particle body;
        // Every case starts at (1, 1, 0): the point (1, 3) lies along +y, giving pi / 2, and the
        // sprite at (3, 3) lies on the diagonal, giving pi / 4, where the point (5, 1) would have
        // given 0.
        body.p = v3(1, 1, 0);
        body.face_angle = c.face_angle;
        // Without warp_flag the facing covers 2 dt of the remaining turn per step: from 2 pi
        // toward pi at dt 0.1 it reaches 1.8 pi, and from 0.25 toward 0 at dt 0.1249 it reaches
        // 0.25 (1 - 0.2498); when 2 dt covers the whole distance, as 0.25 at dt 0.125, it snaps.
        m->apply(&body, c.dt);
        EXPECT_NEAR(body.face_angle, c.face_after, 1e-12) << c.why;
    }
}

TEST_F(mover_fixture, spin_wraps_within_one_turn) {
    const struct {
        const char* why;
        double rate, start;
        int steps;
        double expected;
    } cases[] = {
        {"a quarter turn per quarter second", 2 * pi, 0, 1, pi / 2},
        {"five quarters wrap past 2 pi", 2 * pi, 0, 5, pi / 2},
        {"a negative rate stays between -2 pi and 0", -2 * pi, 0, 5, -pi / 2},
        {"no rate, no turn", 0, 1, 3, 1},
    };
    for (const auto& c : cases) {
        particle body;
        body.face_angle = c.start;
        // spin_rate is set as a number on the pushed table, and the table is popped once the mover
        // is made, leaving the Lua stack as it was.
        L.push("{type = 'spin'}");
        lua_pushnumber(L, c.rate);
        lua_setfield(L, -2, "spin_rate");
        ref<mover> m = generate_mover(a.get(), L);
        lua_pop(L.get(), 1);
        // Four steps of 0.25 s at 2 pi per second make one turn; five make 5 pi / 2, which wraps
        // to pi / 2, and -5 pi / 2 wraps to -pi / 2.
        for (int i = 0; i < c.steps; ++i) m->apply(&body, 0.25);
        EXPECT_NEAR(body.face_angle, c.expected, 1e-12) << c.why;
    }
}

}  // namespace
