/*
 * Checks that to_int_clamped truncates toward zero, pins infinities and out-of-range values at the
 * bounds, and turns NaN into the allowed value nearest zero.
 */
#include "util/to_int.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ToInt, ClampsAndMapsNanToZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(to_int_clamped(2.9), 2);
    EXPECT_EQ(to_int_clamped(-2.9), -2);
    EXPECT_EQ(to_int_clamped(nan), 0);
    EXPECT_EQ(to_int_clamped(nan, 5, 10), 5);
    // NaN takes the bound nearest zero: 5 for [5,10] and -5 for [-10,-5].
    EXPECT_EQ(to_int_clamped(nan, -10, -5), -5);
    EXPECT_EQ(to_int_clamped(inf), INT_MAX);
    EXPECT_EQ(to_int_clamped(-inf), INT_MIN);
    EXPECT_EQ(to_int_clamped(1e300), INT_MAX);
    // 2147483647.5 truncates to exactly INT_MAX, so the value sits right at the upper edge.
    EXPECT_EQ(to_int_clamped(2147483647.5), INT_MAX);
    EXPECT_EQ(to_int_clamped(-2147483648.9), INT_MIN);
    EXPECT_EQ(to_int_clamped(300, 0, 255), 255);
    EXPECT_EQ(to_int_clamped(-1, 0, 255), 0);
}
