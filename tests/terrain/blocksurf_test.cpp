#include "terrain/blocksurf.h"

#include <gtest/gtest.h>

#include <climits>

#include "blockgrid_fixture.h"
#include "terrain/label_table.h"

namespace {

class blocksurf_test : public ::testing::Test {
  protected:
    lua_test_state L;
    std::vector<ref<blockgrid>> grids;
    blocksurf surf;
    const std::set<std::string> none{};

    // Label ids and air flags are process-wide: each test starts from an empty table.
    void SetUp() override {
        blocklabel::clear_labels();
        grids.push_back(make_grid(L, "{rock = {}, mist = {walkthrough_flag = true}}", 10, 10));
        surf.init(10, 10);
    }
    blockgrid& grid() { return *grids[0]; }
    std::string quiet_log(const std::function<void()>& run) {
        testing::internal::CaptureStdout();
        run();
        return testing::internal::GetCapturedStdout();
    }
};

}  // namespace

TEST_F(blocksurf_test, standing_levels_of_solid_stacks) {
    put(grid(), 1, 0, {"rock", "rock"});
    put(grid(), 2, 0, {"rock", "rock", "mist", "mist", "rock", "rock"});
    surf.refresh(grids);
    const struct {
        int x;
        double z;
        double altitude, drop, highest;
    } cases[] = {
        {0, -1.0, 0, 0, 0},         // empty cell: the ground everywhere
        {1, -0.25, -1.0, 0, -1.0},  // standing at level 2; nothing at or below level 0
        {1, -1.0, -1.0, -1.0, -1.0},
        {2, -2.0, -1.0, -1.0, -3.0},  // levels 2 and 6 tie at distance 1.0: the lower wins
        {2, -2.6, -3.0, -1.0, -3.0},
        {2, -5.0, -3.0, -3.0, -3.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(surf.get_altitude(c.x, 0, c.z, none), c.altitude) << c.x << " " << c.z;
        EXPECT_EQ(surf.get_drop_altitude(c.x, 0, c.z, none), c.drop) << c.x << " " << c.z;
        EXPECT_EQ(surf.get_highest_altitude(c.x, 0, none), c.highest) << c.x;
    }
    EXPECT_FALSE(surf.is_solid(0, 0, -0.25));
    EXPECT_TRUE(surf.is_solid(2, 0, -0.25));
    EXPECT_FALSE(surf.is_solid(2, 0, -1.25));  // mist is walkthrough
    EXPECT_FALSE(surf.is_solid(-5, 0, -0.25));
    EXPECT_EQ(surf.get_highest_altitude(-5, 20, none), 0);  // clamped to cell (0, 9)
    EXPECT_EQ(surf.get_highest_altitude(-5, 0, none), 0);
    EXPECT_EQ(surf.get_highest_altitude(12, 0, none), 0);
}

TEST_F(blocksurf_test, door_barrier_with_and_without_its_requirement) {
    surf.inc_barrier(3, 3, 0, "door sprite", "door");
    const std::set<std::string> key{"door"};
    EXPECT_EQ(surf.get_highest_altitude(3, 3, none), -0.5);
    EXPECT_EQ(surf.get_drop_altitude(3, 3, 0, none), 0);  // no standing level at 0
    EXPECT_EQ(surf.get_highest_altitude(3, 3, key), 0);   // the ground stands again
    EXPECT_EQ(surf.get_altitude(3, 3, 0, key), 0);
    EXPECT_TRUE(surf.is_barrier(3, 3, 0, "door"));
    EXPECT_FALSE(surf.is_solid(3, 3, 0));
    const blocklabel::label label = blocklabel::get_label(surf.get_label(3, 3, -0.1, false));
    EXPECT_EQ(label.kind, blocklabel::label_sprite);
    EXPECT_EQ(label.name, "door sprite");

    // A barrier without a name blocks whatever the walker holds.
    surf.inc_barrier(4, 3, 0, "wall", "");
    EXPECT_EQ(surf.get_highest_altitude(4, 3, key), -0.5);

    std::set<std::string> reqs;
    surf.get_all_reqs(reqs);
    EXPECT_EQ(reqs, key);
}

TEST_F(blocksurf_test, barrier_counters_and_their_reports) {
    const std::string prefix = "* blocksurf dec barrier fatal: ";
    surf.inc_barrier(3, 3, 1, "door", "door");
    surf.inc_barrier(3, 3, 1, "door", "door");
    const struct {
        int level;
        bool still_barred;
        std::string report;
    } lowerings[] = {
        {1, true, ""},                                                // two raised, one lowered
        {1, false, ""},                                               // now free
        {1, false, prefix + "already zero at z = 1, x = 3 y = 3\n"},  // the third lowering
        {4, false, prefix + "z = 4 out of range; x = 3 y = 3\n"},     // never reached
    };
    for (const auto& c : lowerings) {
        EXPECT_EQ(quiet_log([&] { surf.dec_barrier(3, 3, c.level, "door"); }), c.report);
        EXPECT_EQ(surf.is_barrier(3, 3, 1, "door"), c.still_barred) << c.level;
    }
    // Lowering or asking about a name never raised makes no entry for it.
    EXPECT_NE(quiet_log([&] { surf.dec_barrier(5, 5, 0, "gate"); }), "");
    EXPECT_FALSE(surf.is_barrier(5, 5, 0, "gate"));
    EXPECT_EQ(surf.find_cell(5, 5), nullptr);
    // Outside, negative or absurd levels: nothing happens.
    surf.inc_barrier(-1, 3, 0, "x", "x");
    surf.inc_barrier(3, 3, -1, "x", "x");
    EXPECT_EQ(quiet_log([&] { surf.inc_barrier(3, 3, 1024, "x", "x"); }),
              "* blocksurf inc barrier fatal: z = 1024 above 1023; x = 3 y = 3\n");
    EXPECT_EQ(surf.find_cell(3, 3)->barriers.size(), 1u);
    EXPECT_EQ(quiet_log([&] { surf.dec_barrier(3, 10, 0, "door"); }), "");
}

TEST_F(blocksurf_test, refresh_merges_grids_and_keeps_old_labels) {
    grids.push_back(make_grid(L, "{glass = {walkthrough_flag = true}}", 10, 10));
    put(grid(), 6, 6, {"mist", "rock", "rock"});
    put(*grids[1], 6, 6, {"glass"});
    surf.refresh(grids);
    // Level 0: mist and glass, both walkthrough; the grid added last names it.
    EXPECT_FALSE(surf.is_solid(6, 6, -0.25));
    EXPECT_EQ(blocklabel::get_label(surf.get_label(6, 6, -0.25, false)).name, "house/glass");
    EXPECT_EQ(blocklabel::get_label(surf.get_label(6, 6, -1.25, false)).name, "house/rock");
    // Skipping air walks down past walkthrough labels to the first that is not.
    EXPECT_EQ(surf.get_label(6, 6, -0.25, true), 0);
    EXPECT_EQ(blocklabel::get_label(surf.get_label(6, 6, -1.25, true)).name, "house/rock");
    EXPECT_TRUE(surf.is_solid(6, 6, -0.75));

    grid().stack(6, 6).resize(1);
    surf.refresh_point(grids, 6, 6);
    // The solid levels shrink to the new stack; the walker stands on the ground again.
    EXPECT_FALSE(surf.is_solid(6, 6, -0.75));
    EXPECT_EQ(surf.get_highest_altitude(6, 6, none), 0);
    EXPECT_EQ(blocklabel::get_label(surf.get_label(6, 6, -1.25, false)).name, "house/rock");
    EXPECT_EQ(quiet_log([&] { surf.refresh_point(grids, 10, 0); }),
              "* blocksurf refresh point fatal: point 10, 0 out of range\n");
    EXPECT_EQ(surf.get_label(-5, 6, -1.25, false), surf.get_label(0, 6, -1.25, false));
}

// Levels are kept as bits, 64 to a word, and the lowest 32 are also read on their own: the
// answers must not change where a stack or a barrier crosses those bounds.
TEST_F(blocksurf_test, standing_levels_across_word_bounds) {
    const std::set<std::string> door{"door"};
    const auto stack_of = [&](int x, int levels) {
        for (int i = 0; i < levels; ++i) put(grid(), x, 1, {"rock"});
    };
    stack_of(0, 31);  // the last standing level the low bits hold alone is 32
    stack_of(1, 32);
    stack_of(2, 33);
    stack_of(3, 64);  // stands on level 64, the first of the second word
    stack_of(4, 63);
    surf.inc_barrier(4, 1, 63, "lid", "");  // a barrier at the last level of the first word
    surf.inc_barrier(5, 1, 1023, "sky", "");
    surf.inc_barrier(6, 1, 40, "door", "door");  // a named barrier above the low bits
    surf.inc_barrier(7, 1, 0, "door", "door");
    surf.inc_barrier(7, 1, 1, "door", "door");
    surf.refresh(grids);
    const struct {
        int x;
        const std::set<std::string>* reqs;
        double highest;   // the top standing level
        double near_ten;  // the standing level nearest to altitude -10 (level 20)
    } cases[] = {
        {0, &none, -15.5, -15.5}, {1, &none, -16, -16}, {2, &none, -16.5, -16.5},
        {3, &none, -32, -32},     {4, &none, -32, -32}, {5, &none, -512, 0},
        {6, &none, -20.5, 0},     {6, &door, 0, 0},     {7, &none, -1, -1},
        {7, &door, 0, 0},         {8, &none, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(surf.get_highest_altitude(c.x, 1, *c.reqs), c.highest) << c.x;
        EXPECT_EQ(surf.get_altitude(c.x, 1, -10, *c.reqs), c.near_ten) << c.x;
    }
    EXPECT_EQ(surf.get_drop_altitude(5, 1, -600, none), -512);
    EXPECT_EQ(surf.get_drop_altitude(5, 1, -500, none), 0);
    EXPECT_TRUE(surf.is_solid(3, 1, -31.75));
    EXPECT_FALSE(surf.is_solid(3, 1, -32.25));

    // Lowered again, the high barriers leave the ground as the only standing level.
    surf.dec_barrier(5, 1, 1023, "");
    surf.dec_barrier(6, 1, 40, "door");
    EXPECT_EQ(surf.get_highest_altitude(5, 1, none), 0);
    EXPECT_EQ(surf.get_highest_altitude(6, 1, none), 0);
    // The stacks shrink to nothing: the levels they held no longer block.
    grid().stack(3, 1).clear();
    surf.refresh_point(grids, 3, 1);
    EXPECT_EQ(surf.get_highest_altitude(3, 1, none), 0);
    EXPECT_FALSE(surf.is_solid(3, 1, -31.75));
}

// A smaller size drops the cells outside and keeps the rest with their barriers.
TEST_F(blocksurf_test, resizing_keeps_the_cells_inside) {
    surf.inc_barrier(2, 2, 0, "wall", "wall");
    surf.inc_barrier(8, 2, 0, "gate", "gate");
    surf.inc_barrier(2, 8, 0, "gate", "gate");
    surf.init(5, 5);
    EXPECT_EQ(surf.get_highest_altitude(2, 2, none), -0.5);
    EXPECT_TRUE(surf.is_barrier(2, 2, 0, "wall"));
    std::set<std::string> reqs;
    surf.get_all_reqs(reqs);
    EXPECT_EQ(reqs, std::set<std::string>{"wall"});
    surf.init(10, 10);
    EXPECT_EQ(surf.get_highest_altitude(8, 2, none), 0);
    EXPECT_EQ(surf.get_highest_altitude(2, 2, none), -0.5);

    // Beyond the largest side the surface stays empty, and answers as empty.
    for (const std::pair<int, int>& size : {std::pair{257, 10}, {10, 100000}, {INT_MAX, INT_MAX}}) {
        const int w = size.first, h = size.second;
        EXPECT_EQ(quiet_log([&] { surf.init(w, h); }),
                  "* blocksurf init fatal: size " + std::to_string(w) + " x " + std::to_string(h) +
                      " is beyond 256 tiles a side, the surface stays empty\n");
        EXPECT_EQ(surf.width, 0);
        surf.inc_barrier(2, 2, 0, "wall", "wall");
        EXPECT_EQ(surf.get_highest_altitude(2, 2, none), 0);
    }
}

TEST_F(blocksurf_test, shadow_along_a_ray) {
    put(grid(), 5, 5, {"rock", "rock", "rock"});
    surf.refresh(grids);
    // Straight down from z = -10: the solid bits are read by whole units, so the third bit
    // (index 2) meets the ray at z = -2, after 8 steps.
    EXPECT_NEAR(surf.get_shadow({5.5, 5.5, -10}, {0, 0, 1}), 0.65 * std::pow(0.95, 8), 1e-12);
    EXPECT_EQ(surf.get_shadow({0.5, 0.5, -10}, {0, 0, 1}), 0);  // nothing in 37 steps
    EXPECT_EQ(surf.get_shadow({0.5, 0.5, -1}, {-1, 0, 0}), 0);  // leaves the surface
}
