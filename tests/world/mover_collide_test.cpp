// The collide kind: its step count, walls too high or too low, sliding along them, the
// corner of a blocked diagonal, settling on the ground, and walks that must stay bounded.
#include "world/mover_collide.h"

#include <gtest/gtest.h>

#include <limits>

#include "mover_fixture.h"

namespace {

using v3 = vecco<double, 3>;

TEST(mover_collide_steps, a_movement_is_cut_into_half_tiles) {
    const struct {
        const char* why;
        double length;
        int steps;
    } cases[] = {
        {"standing still still takes one step", 0, 1},
        {"0.4 tiles is one step", 0.4, 1},
        {"exactly half a tile is one step", 0.5, 1},
        {"0.6 tiles is two steps of 0.3", 0.6, 2},
        {"a long walk", 10.2, 21},
        {"a teleport never takes millions of steps", 1e9, mover_collide::max_steps},
        {"no number is one step", std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(mover_collide::step_count(c.length), c.steps) << c.why;
}

class collide_walk : public mover_fixture {
  protected:
    // Walks the collide mover from prev to p, as a union's motion kind would have left them.
    v3 walk(v3 prev, v3 p) {
        ref<mover> m = make("{type = 'collide'}");
        particle body;
        body.prev_p = prev;
        body.p = p;
        m->apply(&body, 0);
        return body.p;
    }
};

TEST_F(collide_walk, walls_and_corners) {
    const struct {
        const char* why;
        int wall_x, wall_y;
        double wall_altitude;
        v3 prev, p, expected;
    } cases[] = {
        {"east into ground 1.5 higher stops at cell + 0.9; the y motion goes on",
         3,
         -1,
         -1.5,
         {2.5, 2.5, 0},
         {3.5, 3.0, 0},
         {2.9, 3.0, 0}},
        {"a drop of more than 1.125 blocks like a wall",
         3,
         -1,
         1.2,
         {2.5, 2.5, 0},
         {3.5, 2.5, 0},
         {2.9, 2.5, 0}},
        {"a rise within 1.125 is walked up",
         3,
         -1,
         -1.0,
         {2.5, 2.5, 0},
         {3.5, 2.5, 0},
         {3.5, 2.5, -1}},
        {"diagonally at a blocked corner: held at both margins",
         3,
         3,
         -1.5,
         {2.5, 2.5, 0},
         {3.5, 3.5, 0},
         {2.9, 2.9, 0}},
        {"past the blocked corner along one axis only",
         3,
         3,
         -1.5,
         {2.5, 2.5, 0},
         {3.5, 2.8, 0},
         {3.5, 2.8, 0}},
        {"standing near a blocked west cell moves to the margin",
         1,
         -1,
         -1.5,
         {2.05, 2.5, 0},
         {2.05, 2.5, 0},
         {2.1, 2.5, 0}},
        {"the motion kind's height is discarded for the ground's",
         0,
         0,
         0,
         {2.5, 2.5, 0},
         {2.7, 2.5, -4},
         {2.7, 2.5, 0}},
        {"a position that is no number is no move",
         0,
         0,
         0,
         {2.5, 2.5, 0},
         {std::numeric_limits<double>::quiet_NaN(), 2.5, 0},
         {2.5, 2.5, 0}},
    };
    for (const auto& c : cases) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) set_altitude(x, y, 0);
        for (int i = 0; i < 8; ++i) {
            if (c.wall_y < 0) set_altitude(c.wall_x, i, c.wall_altitude);
            if (c.wall_y >= 0 && i == 0) set_altitude(c.wall_x, c.wall_y, c.wall_altitude);
        }
        const v3 end = walk(c.prev, c.p);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(end[i], c.expected[i], 1e-12) << c.why << " " << i;
    }
}

// A sprite placed far away by a script walks the whole way from its previous position, in a
// bounded number of steps, and ends against the first wall.
TEST_F(collide_walk, a_far_placement_walks_from_the_previous_position) {
    for (int y = 0; y < 8; ++y) set_altitude(5, y, -3);
    const v3 end = walk(v3(1.5, 1.5, 0), v3(1e9, 1.5, 0));
    EXPECT_NEAR(end[0], 4.9, 1e-12);
    EXPECT_NEAR(end[1], 1.5, 1e-12);
}

}  // namespace
