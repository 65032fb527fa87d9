// Area sides, their words and tables, and the geometry of map edges.
#include "world/areaside.h"

#include <gtest/gtest.h>

#include "world/map_edge.h"

namespace {

// get_area_side takes only the six lowercase one-letter words, n e s w u d, giving 0 to 5 in that
// order; a capital, a full word, a diagonal, a padded word or the empty string gives -1.
TEST(area_sides, words) {
    const struct {
        const char* word;
        int side;
    } cases[] = {{"n", 0},  {"e", 1},      {"s", 2},   {"w", 3},   {"u", 4},   {"d", 5},
                 {"N", -1}, {"north", -1}, {"ne", -1}, {" n", -1}, {"n ", -1}, {"", -1}};
    for (const auto& c : cases) EXPECT_EQ(get_area_side(c.word), c.side) << c.word;
}

// For each of the six sides the opposite is its own inverse. The four flat sides share axes 0 and
// 1 between scan and cancel, so the two sum to 1, while up and down report axis 2 for both. Only
// east and south are far.
TEST(area_sides, tables) {
    for (int side = 0; side < 6; ++side) {
        EXPECT_EQ(get_opposite_area_side(get_opposite_area_side(side)), side);
        if (side < 4) {
            EXPECT_EQ(get_area_side_scan_axis(side) + get_area_side_cancel_axis(side), 1);
        } else {
            EXPECT_EQ(get_area_side_scan_axis(side), 2);
            EXPECT_EQ(get_area_side_cancel_axis(side), 2);
        }
        EXPECT_EQ(get_area_side_far(side), side == east || side == south);
    }
    EXPECT_EQ(get_opposite_area_side(north), south);
    EXPECT_EQ(get_opposite_area_side(east), west);
    EXPECT_EQ(get_opposite_area_side(up), down);
    // Any side below zero or from six up gives -1 from every table and false for far.
    for (int bad : {-1, 6, 1000}) {
        EXPECT_EQ(get_opposite_area_side(bad), -1);
        EXPECT_EQ(get_area_side_scan_axis(bad), -1);
        EXPECT_EQ(get_area_side_cancel_axis(bad), -1);
        EXPECT_FALSE(get_area_side_far(bad));
    }
}

// On a 10 by 8 grid, north and south run along x with length 10, and east and west along y with
// length 8. The second argument of map_edge_point walks along the edge and the third steps inward,
// so east starts at (9,0) and one step in is (8,0); the indices length and -1 are refused.
TEST(map_edges, edges_lie_on_the_documented_rows_and_columns) {
    const vecco<int, 2> size(10, 8);
    const struct {
        int side;
        int length;
        vecco<int, 2> first, first_inward, last;
    } cases[] = {
        {north, 10, {0, 0}, {0, 1}, {9, 0}},
        {east, 8, {9, 0}, {8, 0}, {9, 7}},
        {south, 10, {0, 7}, {0, 6}, {9, 7}},
        {west, 8, {0, 0}, {1, 0}, {0, 7}},
    };
    for (const auto& c : cases) {
        const map_edge edge = describe_map_edge(size, c.side);
        EXPECT_EQ(edge.length, c.length) << c.side;
        vecco<int, 2> p;
        ASSERT_TRUE(map_edge_point(edge, 0, 0, p));
        EXPECT_EQ(p, c.first) << c.side;
        ASSERT_TRUE(map_edge_point(edge, 0, 1, p));
        EXPECT_EQ(p, c.first_inward) << c.side;
        ASSERT_TRUE(map_edge_point(edge, c.length - 1, 0, p));
        EXPECT_EQ(p, c.last) << c.side;
        EXPECT_FALSE(map_edge_point(edge, c.length, 0, p));
        EXPECT_FALSE(map_edge_point(edge, -1, 0, p));
    }
}

// On a 1 by 1 grid each side's one point is (0,0), and a single inward step already leaves the
// grid.
TEST(map_edges, one_wide_grid_has_no_inward_point) {
    for (int side = 0; side < 4; ++side) {
        const map_edge edge = describe_map_edge(vecco<int, 2>(1, 1), side);
        // Starting at (-5,-5) shows that the call itself wrote (0,0).
        vecco<int, 2> p(-5, -5);
        EXPECT_TRUE(map_edge_point(edge, 0, 0, p));
        EXPECT_EQ(p, (vecco<int, 2>(0, 0)));
        EXPECT_FALSE(map_edge_point(edge, 0, 1, p));
    }
}

}  // namespace
