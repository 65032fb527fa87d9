/*
 * Tests the terrain filter passes on small terrains built by the fixture's make: the colour ramp
 * by altitude, the blur of points two or more from the ground, centering toward a low neighbour,
 * the passes transparent terrains skip, edge distances, and visibility against a visual surface.
 * Each case builds a new terrain, sets altitudes, runs apply_filters before the pass it checks,
 * and reads filtered_altitude, colour, visibility or edge distance.
 */
#include <gtest/gtest.h>

#include "terrain_fixture.h"

using TerrainFilters = terrain_fixture;

namespace {

// With no description, altitude 0 (the max end) gets this grey and -1 (the min end) gets white.
const vecco<float, 4> grey(0.25f, 0.25f, 0.25f, 1.0f);
const vecco<float, 4> white(1.0f, 1.0f, 1.0f, 1.0f);

vecco<float, 4> colour_of(const terrain::point& p) {
    return vecco<float, 4>(p.color[0], p.color[1], p.color[2], p.color[3]);
}

}  // namespace

TEST_F(TerrainFilters, ColourRamp) {
    const struct {
        const char* description;
        double altitude;
        vecco<float, 4> colour;
    } cases[] = {
        {"{}", 0, grey},                                     // the max end
        {"{}", -1, white},                                   // the min end
        {"{}", 5, grey},                                     // beyond: clamped
        {"{}", -0.5, {0.625f, 0.625f, 0.625f, 1.0f}},        // half way
        {"{min_altitude = 2, max_altitude = 2}", 3, grey},   // equal ends, above
        {"{min_altitude = 2, max_altitude = 2}", 1, white},  // equal ends, below
        {"{min_altitude = 2, max_altitude = 2}", 2, white},  // 0 / 0 reads as t = 0
        {"{transparent_flag = true, transparent_alpha = 0.3, max_color = '11223380'}",
         0,
         {float(0x11) / 255, float(0x22) / 255, float(0x33) / 255, 0.3f}},  // alpha replaced
    };
    // Each case uses its own 1 x 1 terrain, so no filter state carries over between cases.
    for (const auto& c : cases) {
        ref<terrain> t = make(c.description, 1, 1);
        t->set_altitude(0, 0, c.altitude);
        t->apply_filters_point(nullptr, 0, 0);
        // The colour ramp leaves the altitude as it was set.
        EXPECT_EQ(t->points[0].filtered_altitude, float(c.altitude)) << c.description;
        const vecco<float, 4> got = colour_of(t->points[0]);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], c.colour[k], 1e-6) << c.description << " at " << c.altitude;
    }
}

// The cases put the plateau at 3, 1, 2 and 1.99 units from the ground; only 3 and 2 are blurred.
TEST_F(TerrainFilters, BlurTouchesOnlyPointsTwoOrMoreFromTheGround) {
    const struct {
        double plateau;
        bool blurred;
    } cases[] = {{-3, true}, {-1, false}, {2, true}, {-1.99, false}};
    for (const auto& c : cases) {
        ref<terrain> t = make("{}", 4, 1);
        t->set_altitude(0, 0, c.plateau);
        t->set_altitude(1, 0, c.plateau);
        t->apply_filters(nullptr);
        t->blur_altitudes(nullptr);
        // A border point counts its own row again: rows y-1 and y+1 clamp to row 0.
        if (c.blurred) {
            // Point 1: columns 0, 1 hold the plateau, column 2 the ground; each row of the
            // 3 x 3 block is row 0 itself.
            const double sum =
                c.plateau * (0.35 + 0.5) + c.plateau * (0.5 + 0.75) + c.plateau * (0.35 + 0.5);
            EXPECT_NEAR(t->points[1].filtered_altitude, sum / 4.15, 1e-5) << c.plateau;
        } else {
            EXPECT_EQ(t->points[1].filtered_altitude, float(c.plateau)) << c.plateau;
        }
        EXPECT_EQ(t->points[2].filtered_altitude, 0) << "ground next to it stays";
    }
}

TEST_F(TerrainFilters, CenteringPullsGroundTowardItsLowestNearGroundNeighbour) {
    ref<terrain> t = make("{}", 3, 1);
    t->set_altitude(0, 0, 0.1);
    t->set_altitude(1, 0, 0.05);
    t->set_altitude(2, 0, 0.1);
    t->apply_filters(nullptr);
    terrasurf solid;
    // An empty 3 x 1 solid surface, so only the terrain's own altitudes take part.
    solid.init(3, 1);
    t->centerize_altitudes(&solid);
    // Point 0 at 0.1 is pulled toward point 1 at 0.05: 0.8 * 0.05 + 0.2 * 0.1 = 0.06.
    EXPECT_NEAR(t->points[0].filtered_altitude, 0.8 * 0.05 + 0.2 * 0.1, 1e-6);
}

TEST_F(TerrainFilters, TransparentTerrainsAreNeitherBlurredNorCentered) {
    ref<terrain> t = make("{transparent_flag = true}", 3, 1);
    t->set_altitude(1, 0, -3);
    terrasurf solid;
    solid.init(3, 1);
    t->refresh_filters(&solid);
    // A transparent terrain keeps a -3 point unblurred, and with no transparent_alpha given its
    // alpha is 0.75.
    EXPECT_EQ(t->points[1].filtered_altitude, -3);
    EXPECT_EQ(t->points[0].color[3], 0.75f);
}

TEST_F(TerrainFilters, EdgeDistances) {
    const struct {
        const char* why;
        std::vector<int> visible;  // 5 x 5, row by row
        // A point that is not visible gets 1, and a visible one gets 1 plus its square-ring
        // distance to the nearest point that is not visible; the border itself does not count, so
        // (4, 4) gets 5 in the third case.
        std::vector<int> distance;
    } cases[] = {
        {"nowhere on top", std::vector<int>(25, 0), std::vector<int>(25, 1)},
        {"a single visible point",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a visible field with one hole in a corner",
         {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
         {1, 2, 3, 4, 5, 2, 2, 3, 4, 5, 3, 3, 3, 4, 5, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5}},
    };
    for (const auto& c : cases) {
        ref<terrain> t = make("{edge_texcoords_flag = true}", 5, 5);
        for (int i = 0; i < 25; ++i) t->points[i].visible = c.visible[i];
        t->compute_edge_distances();
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(t->points[i].edge_distance, c.distance[i]) << c.why << " at " << i;
    }
}

TEST_F(TerrainFilters, VisibilityAgainstTheVisualSurface) {
    ref<terrain> ground = make("{}", 3, 1, "ground");
    ref<terrain> hill = make("{}", 3, 1, "hill");
    // Negative altitudes are higher: the hill rises above the ground at x = 1, sinks below it at x
    // = 0, and ties it at x = 2.
    hill->set_altitude(1, 0, -2);
    hill->set_altitude(0, 0, 1);
    std::vector<ref<terrain>> list{ground, hill};
    terrasurf visual;
    visual.init(3, 1);
    for (auto& t : list) t->apply_filters(nullptr);
    visual.refresh(list, terrasurf::visual_type);
    for (auto& t : list) t->refresh_visibility(&visual);
    EXPECT_TRUE(ground->points[0].visible);
    EXPECT_FALSE(ground->points[1].visible);
    EXPECT_TRUE(hill->points[1].visible);
    EXPECT_FALSE(hill->points[0].visible);
    EXPECT_TRUE(hill->points[2].visible);  // a tie shows both
    // The position sits at the cell centre, x + 0.5, with the filtered altitude as its z.
    EXPECT_EQ(hill->points[1].pos[0], 1.5f);
    EXPECT_EQ(hill->points[1].pos[2], hill->points[1].filtered_altitude);
    EXPECT_TRUE(hill->dirty);
}
