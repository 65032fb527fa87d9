#include "terrain/blocksurf.h"

#include <gtest/gtest.h>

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

    grid().stack(6, 6).resize(1);
    surf.refresh_point(grids, 6, 6);
    EXPECT_EQ(surf.find_cell(6, 6)->solid.size(), 1u);
    EXPECT_EQ(blocklabel::get_label(surf.get_label(6, 6, -1.25, false)).name, "house/rock");
    EXPECT_EQ(quiet_log([&] { surf.refresh_point(grids, 10, 0); }),
              "* blocksurf refresh point fatal: point 10, 0 out of range\n");
    EXPECT_EQ(surf.get_label(-5, 6, -1.25, false), surf.get_label(0, 6, -1.25, false));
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
