// The area's ground: the step rule of path finding, the other ground queries over terrains
// and block grids, and paths of tile centres through an area.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/lua_test_state.h"
#include "terrain/blockgrid_fixture.h"
#include "terrain/label_table.h"
#include "world/area.h"
#include "world/areapath.h"
#include "world/astar.h"

namespace {

using v3 = vecco<double, 3>;

// A 6 by 6 meadow (walkable tiles 0 to 4) with a rock terrain that is blocking and tops the
// meadow only at (4, 4), and one block grid:
//   (2, 2): rock, rock            standing at -1
//   (3, 3): rock x2, mist x2, rock x2   floors at -1 and -3
//   (4, 4): mist                   a standing level at ground level 0
// The meadow rises to -1.25 at (1, 1) and to -1.2500001 at (2, 1).
class area_ground : public ::testing::Test {
  protected:
    lua_test_state L;
    ref<area> a;
    ref<blockgrid> grid;
    const std::set<std::string> none{};

    void SetUp() override {
        blocklabel::clear_labels();
        a = mkref(new area);
        a->init(nullptr, "meadow", vecco<int, 2>(6, 6));
        add_terrain("meadow", "{}");
        add_terrain("rock", "{blocking_flag = true}");
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) a->set_altitude("rock", x, y, 5);
        a->set_altitude("rock", 4, 4, -0.25);
        a->set_altitude("meadow", 1, 1, -1.25);
        a->set_altitude("meadow", 2, 1, -1.2500001);
        grid = make_grid(L, "{rock = {}, mist = {walkthrough_flag = true}}", 6, 6);
        put(*grid, 2, 2, {"rock", "rock"});
        put(*grid, 3, 3, {"rock", "rock", "mist", "mist", "rock", "rock"});
        put(*grid, 4, 4, {"mist"});
        a->add_blockgrid(grid);
        a->refresh_physics();
    }
    void TearDown() override { blocklabel::clear_labels(); }

    void add_terrain(const std::string& name, const std::string& description) {
        L.push(description);
        ref<terrain> t = generate_terrain(a.get(), name, 6, 6, L);
        lua_pop(L.get(), 1);
        a->add_terrain(t);
    }
};

TEST_F(area_ground, CheckPathStepTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        v3 p;
        bool walkable;
        double z_after;
    } cases[] = {
        {"flat meadow", {0.5, 0.5, 0}, true, 0},
        {"a rise of exactly 1.25 is allowed", {1.5, 1.5, 0}, true, -1.25},
        {"a fall of exactly 1.25 is allowed", {1.5, 1.5, -2.5}, true, -1.25},
        {"1.2500001 is too far, but the altitude is still written",
         {2.5, 1.5, 0},
         false,
         double(float(-1.2500001))},
        {"blocks stand first", {2.5, 2.5, -0.25}, true, -1},
        {"the floor nearest the incoming altitude: the bridge", {3.5, 3.5, -3}, true, -3},
        {"the floor nearest the incoming altitude: the lower floor", {3.5, 3.5, -0.5}, true, -1},
        {"a block level at 0 reads as none; the blocking terrain refuses and writes z",
         {4.5, 4.5, -0.25},
         false,
         -0.25},
        {"last column: refused, untouched", {5.5, 0.5, 7}, false, 7},
        {"last row: refused, untouched", {0.5, 5.2, 7}, false, 7},
        {"negative x is refused before truncation to column 0", {-0.5, 0.5, 7}, false, 7},
        {"NaN is refused", {nan, 0.5, 7}, false, 7},
        {"huge coordinates are refused", {1e300, 0.5, 7}, false, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        v3 p = c.p;
        EXPECT_EQ(a->check_path_step(p, none), c.walkable);
        EXPECT_EQ(p[2], c.z_after);
    }
}

TEST_F(area_ground, GroundQueriesOverBlocksAndTerrain) {
    EXPECT_EQ(a->get_blocking_altitude(2, 2, 0, none), -1);
    EXPECT_EQ(a->get_blocking_altitude(1, 1, 0, none), -1.25);
    EXPECT_EQ(a->get_blocking_altitude(4, 4, -0.25, none), -2.25);  // blocking terrain
    EXPECT_EQ(a->get_blocking_altitude(49, 0, 1, none), -1);        // the fixed 49-tile bound

    EXPECT_EQ(a->get_drop_altitude(v3(3.5, 3.5, -2.5)), -1);
    EXPECT_EQ(a->get_drop_altitude(v3(3.5, 3.5, -2.95)), -3);  // sunk less than 0.1: on top
    EXPECT_EQ(a->get_drop_altitude(v3(1.5, 1.5, -5)), -1.25);

    double alt = -2.5;
    a->get_surface(v3(3.5, 3.5, 0), alt);
    EXPECT_EQ(alt, -2.5);  // over blocks the incoming altitude stays
    alt = 0;
    a->get_surface(v3(1.5, 1.5, 0), alt);
    EXPECT_EQ(alt, -1.25);

    // No block label at (1, 1): the label of the terrain forming the surface there.
    EXPECT_EQ(a->get_block_label(v3(1.5, 1.5, 0), false), a->solid_surface->get_label(1, 1));
    EXPECT_NE(a->get_block_label(v3(1.5, 1.5, 0), false), 0);
}

TEST_F(area_ground, PlacementWithThePlayerOutsideAndInside) {
    EXPECT_EQ(a->get_placement_altitude(3, 3), -3);  // outside: the topmost floor
    EXPECT_EQ(a->get_placement_altitude(1, 1), 0);   // terrain is not consulted
    a->player_inside = true;
    // No grid has an active roof: the floor nearest to 0, not the topmost.
    EXPECT_EQ(a->get_placement_altitude(3, 3), -1);
}

std::string path_text(const std::vector<v3>& path) {
    std::string text;
    for (const v3& p : path) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "(%g %g %g)", p[0], p[1], p[2]);
        text += buffer;
    }
    return text;
}

TEST_F(area_ground, PathsThroughTheArea) {
    const struct {
        const char* why;
        v3 start, end;
        int steps;
        const char* path;
    } cases[] = {
        {"same tile: the start snapped to the centre at its walking altitude",
         {1.2, 1.7, -1.1},
         {1.9, 1.1, -1.3},
         0,
         "(1.5 1.5 -1.25)"},
        {"the bridge and the ground below are different nodes",
         {3.5, 3.5, -3},
         {3.5, 3.5, -1},
         0,
         ""},
        {"steps 1 stops next to the goal",
         {0.5, 0.5, 0},
         {3.5, 0.5, 0},
         1,
         "(0.5 0.5 0)(1.5 0.5 0)(2.5 0.5 0)"},
        {"a goal in the last column is never reached", {0.5, 0.5, 0}, {5.5, 0.5, 0}, 0, ""},
        {"a start in the last column still gives itself",
         {5.5, 0.5, 0},
         {5.5, 0.5, 0},
         0,
         "(5.5 0.5 0)"},
        {"open field, golden: ties broken west, north, east, south and first in first out",
         {0.5, 2.5, 0},
         {0.5, 4.5, 0},
         0,
         "(0.5 2.5 0)(0.5 3.5 0)(0.5 4.5 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<v3> path{v3(9, 9, 9)};
        areapath::build_path(a.get(), c.start, c.end, path, c.steps, none);
        EXPECT_EQ(path_text(path), c.path);
    }
}

// The area search finds its met nodes through a per-tile index; the search with the ordered
// index over the same step rule is the plain algorithm, and every path must match it: all
// tile pairs of the meadow, from the ground and from the bridge, and starts outside the area.
TEST_F(area_ground, TileIndexedPathsMatchThePlainSearch) {
    std::vector<v3> starts;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) starts.push_back(v3(x + 0.5, y + 0.5, 0));
    starts.push_back(v3(3.5, 3.5, -3));
    starts.push_back(v3(-1.5, 0.5, 0));
    starts.push_back(v3(1e300, 0.5, 0));
    const area* meadow = a.get();
    auto neighbours = [&](const v3& n, std::vector<v3>& out) {
        const double offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (const auto& o : offsets) {
            v3 c(n[0] + o[0], n[1] + o[1], n[2]);
            if (meadow->check_path_step(c, none)) out.push_back(c);
        }
    };
    auto g = [&](const v3&, const v3& t) {
        return meadow->get_top_terrain_step_factor(int(t[0]), int(t[1]));
    };
    for (v3 s : starts) {
        for (v3 e : starts) {
            std::vector<v3> indexed, plain;
            areapath::build_path(a.get(), s, e, indexed, 0, none);
            // Brought to their walking altitudes as the area search brings them.
            a->check_path_step(s, none);
            a->check_path_step(e, none);
            auto h = [&](const v3& n) {
                return std::sqrt((n[0] - e[0]) * (n[0] - e[0]) + (n[1] - e[1]) * (n[1] - e[1]) +
                                 (n[2] - e[2]) * (n[2] - e[2]));
            };
            astar::build_path(s, astar::end_point_fn<v3>(e), neighbours, h, g, plain);
            EXPECT_EQ(path_text(indexed), path_text(plain)) << path_text({s, e});
        }
    }
}

// On an open field every route of the same length costs the same, so the route is the one
// the tie rules pick: successors in the order west, north, east, south, and first in first
// out among equal f. Any change to the search that changes this path changes behaviour.
TEST(area_path, GoldenPathOnAnOpenField) {
    area field;
    field.init(nullptr, "field", vecco<int, 2>(6, 6));
    std::vector<v3> path;
    areapath::build_path(&field, v3(0.5, 0.5, 0), v3(4.5, 4.5, 0), path, 0, {});
    EXPECT_EQ(path_text(path),
              "(0.5 0.5 0)(0.5 1.5 0)(0.5 2.5 0)(0.5 3.5 0)(1.5 3.5 0)(2.5 3.5 0)"
              "(2.5 4.5 0)(3.5 4.5 0)(4.5 4.5 0)");
}

}  // namespace
