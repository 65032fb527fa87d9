/*
 * Checks how terrasurf merges a list of terrains into one grid of altitudes, labels and normals,
 * and how it answers point, clamped, blended and shadow reads. Each test sizes a surface with
 * init, fills it with refresh from terrains built by the fixture's make, and then reads it back.
 * The solid and visual refresh types differ over transparent terrains and solid offsets. Sizes
 * past the largest area are refused with a report on stdout, and the surface stays empty.
 */
#include "terrain/terrasurf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "terrain_fixture.h"

using Terrasurf = terrain_fixture;

namespace {

// The 1e-4 tolerance fits expected components written to four places, such as 0.7071 for a
// 45-degree tilt.
void expect_normal(const vecco<double, 3>& n, double x, double y, double z, const char* why) {
    EXPECT_NEAR(n[0], x, 1e-4) << why;
    EXPECT_NEAR(n[1], y, 1e-4) << why;
    EXPECT_NEAR(n[2], z, 1e-4) << why;
}

}  // namespace

TEST_F(Terrasurf, WithoutTerrainsTheAreaIsAFloorAtTen) {
    terrasurf s;
    s.init(3, 3);
    s.refresh({}, terrasurf::solid_type);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(s.get_point_altitude(x, y), 10);
            EXPECT_EQ(s.get_label(x, y), 0);
        }
    // The floor is flat: up at the inside and the corners; the south and east borders keep
    // the flat field's border tilt (see the Normals cases).
    expect_normal(s.normals[4], 0, 0, -1, "inside");
    expect_normal(s.normals[8], 0, 0, -1, "south-east corner");
    expect_normal(s.normals[7], -0.3162, 0, -0.9487, "south border");
    terrasurf empty;
    // An instance that was never sized reads the same floor of 10 and label 0 as an empty refresh.
    EXPECT_EQ(empty.get_point_altitude(0, 0), 10);  // never sized: the same floor
    EXPECT_EQ(empty.get_label(5, 5), 0);
}

TEST_F(Terrasurf, TheTopmostTerrainWinsAndTheFirstWinsATie) {
    ref<terrain> ground = make("{init_altitude = -1}", 2, 1, "ground");
    ref<terrain> water = make("{init_altitude = -1, transparent_flag = true}", 2, 1, "water");
    ref<terrain> raised = make("{init_altitude = -1, solid_offset = 0.5}", 2, 1, "raised");
    water->set_altitude(1, 0, -2);
    std::vector<ref<terrain>> list{ground, water, raised};
    terrasurf solid, visual;
    solid.init(2, 1);
    visual.init(2, 1);
    // The filters are applied with the solid surface after its refresh and before the visual one.
    solid.refresh(list, terrasurf::solid_type);
    for (auto& t : list) t->apply_filters(&solid);
    visual.refresh(list, terrasurf::visual_type);
    EXPECT_EQ(solid.get_point_altitude(0, 0), -1);
    EXPECT_EQ(solid.get_label(0, 0), ground->label_id);  // tie: the first
    // Up is negative altitude, so water at -2 sits above ground at -1. Raised, at -1 + 0.5 = -0.5,
    // is lower and wins nowhere.
    EXPECT_EQ(solid.get_label(1, 0), water->label_id);   // solid takes the transparent
    EXPECT_EQ(visual.get_point_altitude(1, 0), -1);      // visual leaves it out
    EXPECT_EQ(visual.get_label(1, 0), ground->label_id);
    std::vector<ref<terrain>> offset_only{raised};
    solid.refresh(offset_only, terrasurf::solid_type);
    visual.refresh(offset_only, terrasurf::visual_type);
    EXPECT_EQ(solid.get_point_altitude(0, 0), -0.5);
    EXPECT_EQ(visual.get_point_altitude(0, 0), -1);
    // A refresh type of neither kind counts every terrain at 0.
    solid.refresh(list, 7);
    EXPECT_EQ(solid.get_point_altitude(1, 0), 0);
    EXPECT_EQ(solid.get_label(1, 0), ground->label_id);
}

TEST_F(Terrasurf, ReadsClampToTheGrid) {
    terrasurf s;
    s.init(20, 20);
    // Index 19 * 20 + 0 is column 0 of the last row, so (-3, 500) clamps x to 0 and y to 19.
    s.altitudes[19 * 20 + 0] = -7;
    EXPECT_EQ(s.get_point_altitude(-3, 500), -7);
    s.labels[19 * 20 + 0] = 4;
    EXPECT_EQ(s.get_label(-2147483647 - 1, 2147483647), 4);
}

TEST_F(Terrasurf, Normals) {
    ref<terrain> flat = make("{}", 4, 4);
    ref<terrain> slope = make("{}", 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) slope->set_altitude(x, y, -x);
    ref<terrain> single = make("{init_altitude = -3}", 1, 1);
    const struct {
        ref<terrain> t;
        int x, y;
        double nx, ny, nz;
        const char* why;
    } cases[] = {
        {flat, 1, 1, 0, 0, -1, "interior of flat ground"},
        {flat, 0, 0, 0, 0, -1, "north-west corner"},
        {flat, 1, 3, -0.3162, 0, -0.9487, "south border: E and W pair with no area"},
        {flat, 3, 1, -0.3162, 0, -0.9487, "east border: N and S pair"},
        {flat, 3, 3, 0, 0, -1, "south-east corner: the two pairs cancel"},
        {slope, 1, 1, -0.7071, 0, -0.7071, "rising east: up and away from the higher side"},
        {slope, 2, 2, -0.7071, 0, -0.7071, "the same further in"},
        {single, 0, 0, 0, 0, -1, "1 x 1: no neighbours"},
    };
    // Each case gets its own surface sized to its terrain.
    for (const auto& c : cases) {
        terrasurf s;
        s.init(c.t->w, c.t->h);
        s.refresh({c.t}, terrasurf::solid_type);
        expect_normal(s.normals[size_t(c.y) * c.t->w + c.x], c.nx, c.ny, c.nz, c.why);
    }
}

TEST_F(Terrasurf, SurfaceBlendsWithCosineWeightsAndShadowsLookAlongTheLight) {
    ref<terrain> t = make("{}", 2, 2);
    t->set_altitude(1, 0, -2);
    t->set_altitude(1, 1, -2);
    terrasurf s;
    s.init(2, 2);
    s.refresh({t}, terrasurf::solid_type);
    const struct {
        double x, y, altitude;
    } cases[] = {
        {0, 0, 0},       // on a grid point
        {0.5, 0.3, -1},  // half way east: the cosine weight is one half
        {0.25, 0, -2 * (1 - std::cos(std::numbers::pi * 0.25)) / 2},
        {1.5, 1.5, -2},  // past the last point: both corners clamp to it
        {-5, -5, 0},     // before the first point: clamped
    };
    for (const auto& c : cases) {
        // The preset 99 makes the check fail if get_surface leaves the altitude unwritten.
        double altitude = 99;
        vecco<double, 3> normal;
        // At (0.25, 0) the weight is (1 - cos(pi / 4)) / 2, about 0.1464, which blends 0 and -2 to
        // about -0.293.
        s.get_surface({c.x, c.y, 0.0}, altitude, normal);
        EXPECT_NEAR(altitude, c.altitude, 1e-6) << c.x << " " << c.y;
    }
    EXPECT_EQ(s.get_shadow({0.5, 0.5, 0.5}, {0, 0, 0}), 0.5);  // below the ground
    // The expected value is 0.5 * 0.8^3 = 0.256.
    EXPECT_NEAR(s.get_shadow({0.5, 0.5, -1}, {0, 0, 0.5}), 0.5 * 0.8 * 0.8 * 0.8,
                1e-12);                                     // fourth sample
    EXPECT_EQ(s.get_shadow({0.5, 0.5, -1}, {0, 5, 0}), 0);  // leaves the grid unhit
}

// A width of 256 passes and 257 is refused. Height 2147483647 and a 4096 x 4096 grid are also
// refused.
TEST_F(Terrasurf, GridsBeyondTheLargestAreaAreRefusedAndStayEmpty) {
    const struct {
        int w, h;
        bool refused;
    } cases[] = {{256, 1, false}, {257, 1, true}, {1, 2147483647, true}, {4096, 4096, true}};
    for (const auto& c : cases) {
        terrasurf s;
        testing::internal::CaptureStdout();
        s.init(c.w, c.h);
        const std::string report = testing::internal::GetCapturedStdout();
        EXPECT_EQ(report.rfind("* terrasurf init fatal: size ", 0) == 0, c.refused) << report;
        EXPECT_EQ(s.altitudes.empty(), c.refused);
        // The read at (w, h) clamps to the last point. That point is 0 on an accepted surface and
        // the floor of 10 on a refused, empty one.
        EXPECT_EQ(s.get_point_altitude(c.w, c.h), c.refused ? 10 : 0);
        testing::internal::CaptureStdout();
        // A terrain of the same size is refused the same way. Its reads then give 0, and the write
        // that follows has to be ignored.
        ref<terrain> t = make("{}", c.w, c.h);
        EXPECT_EQ(
            testing::internal::GetCapturedStdout().rfind("* terrain init fatal: terrain ", 0) == 0,
            c.refused);
        EXPECT_EQ(t->points.empty(), c.refused);
        EXPECT_EQ(t->get_altitude(0, 0), 0);
        t->set_altitude(0, 0, 1);
    }
}
