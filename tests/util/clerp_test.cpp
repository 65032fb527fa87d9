#include "util/clerp.h"

#include <gtest/gtest.h>

TEST(Clerp, Fmod) {
    const struct {
        double a, p, want;
    } cases[] = {
        {0.25, 1, 0.25}, {1, 1, 0}, {0, 1, 1}, {-0.25, 1, 0.75}, {-1, 1, 1}, {7.5, 2, 1.5},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(clerp_fmod(c.a, c.p), c.want) << c.a;
}

TEST(Clerp, Do) {
    const struct {
        double a, b, t, p, want;
    } cases[] = {
        {0.125, 0.875, 0.5, 1, 0},        // the short way, through the seam
        {0.875, 0.125, 0.25, 1, 0.9375},  //
        {0.25, 0.5, 0.5, 1, 0.375},       //
        {0.25, 0.75, 0.5, 1, 0.5},        // half a period apart: the direct way
        {0, 0.5, 0.5, 1, 0.75},           // 0 is taken as 1
        {0.3, 0.9, 0, 1, 0.3},            // t = 0 gives a wrapped
        {0.3, 1.9, 1, 1, 0.9},            // t = 1 gives b wrapped
        {-0.2, 0.9, 0, 1, 0.8},           //
        {0.25, 0.5, 2, 1, 0.75},          // t is not clamped
    };
    for (const auto& c : cases)
        EXPECT_NEAR(clerp_do(c.a, c.b, c.t, c.p), c.want, 1e-12) << c.a << " " << c.b << " " << c.t;
}

TEST(Clerp, DistanceIsMeasuredAroundTheCircle) {
    const struct {
        double a, b, p, want;
    } cases[] = {
        {0.125, 0.875, 1, 0.25}, {0.25, 0.5, 1, 0.25}, {0, 1, 1, 0},
        {-0.25, 0.75, 1, 0},     {0.1, 0.6, 1, 0.5},   {3, 1, 6, 2},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(clerp_dist(c.a, c.b, c.p), c.want, 1e-12) << c.a << " " << c.b;
        EXPECT_NEAR(clerp_dist(c.b, c.a, c.p), c.want, 1e-12) << c.b << " " << c.a;
    }
}

TEST(Clerp, ClosestTurnsTowardsTheNearerTarget) {
    // From 0.1: 0.9 is 0.2 away through the seam, 0.5 is 0.4 away.
    EXPECT_NEAR(clerp_closest(0.1, 0.9, 0.5, 0.5), 0.0, 1e-12);
    EXPECT_NEAR(clerp_closest(0.1, 0.5, 0.9, 0.5), 0.0, 1e-12);
    // A tie goes to c.
    EXPECT_NEAR(clerp_closest(0.5, 0.25, 0.75, 1.0), 0.75, 1e-12);
}
