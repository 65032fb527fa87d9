/*
 * Checks shadowmap::frame_for, which turns a light direction into the capture's eye, centre, up
 * vector and depth range, and refuses directions it cannot use.
 */
#include <gtest/gtest.h>

#include "render/shadowmap.h"

// The eye is the centre minus 50 × the unnormalised direction: (25.1125,25.1125,0) − 50 ×
// (0.6,0,0.8) = (−4.8875,25.1125,−40). Doubling the direction doubles that distance from 50 to
// 100, and near and far shift by the same 50.
TEST(shadowmap_frame, EyeNearAndFarFollowTheLightDirection) {
    const struct {
        vecco<double, 3> direction, eye;
        double near_plane, far_plane;
    } cases[] = {
        {{0.6, 0, 0.8}, {-4.8875, 25.1125, -40}, 30, 62},
        {{1.2, 0, 1.6}, {-34.8875, 25.1125, -80}, 80, 112},
    };
    for (const auto& c : cases) {
        shadowmap::capture_frame f;
        ASSERT_TRUE(shadowmap::frame_for(c.direction, f));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(f.eye[i], c.eye[i], 1e-9) << c.direction;
        EXPECT_NEAR(f.near_plane, c.near_plane, 1e-9);
        EXPECT_NEAR(f.far_plane, c.far_plane, 1e-9);
        EXPECT_EQ(f.up, (vecco<double, 3>(0, 0, -1)));
        EXPECT_EQ(f.centre, (vecco<double, 3>(25.1125, 25.1125, 0)));
    }
}

TEST(shadowmap_frame, DegenerateDirectionsNeverReachTheCapture) {
    shadowmap::capture_frame f;
    EXPECT_FALSE(shadowmap::frame_for({0, 0, 0}, f));
    // A zero or NaN direction makes frame_for return false.
    EXPECT_FALSE(shadowmap::frame_for({NAN, 0, 1}, f));
    // Straight down or up: the usual up vector is parallel, so north serves instead.
    for (double z : {1.0, -1.0, 3.0}) {
        // Any purely vertical direction, of whatever length or sign, gets north (0,-1,0) as its up
        // vector.
        ASSERT_TRUE(shadowmap::frame_for({0, 0, z}, f));
        EXPECT_EQ(f.up, (vecco<double, 3>(0, -1, 0)));
    }
}
