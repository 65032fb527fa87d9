/*
 * Tests fastnoise, a value noise over a lattice of 4096 entries that init fills from a seed. Noise
 * before init is 0, equal seeds give equal lattices, and points repeat every 16 cells on each axis
 * and blend linearly between neighbouring cells. Values lie in [-1, 1), and huge or non-finite
 * coordinates still give finite values. A last test checks that the tracer counts each live
 * instance.
 */
#include "util/fastnoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {
using v3 = vecco<double, 3>;
}

TEST(Fastnoise, NoiseBeforeInitIsZero) {
    const fastnoise n;
    EXPECT_TRUE(n.lattice.empty());
    EXPECT_EQ(n.noise(v3(1.5, 2.5, 3.5)), 0.0);
}

TEST(Fastnoise, SameSeedSameNoise) {
    fastnoise a, b, zero;
    a.init(1);
    b.init(1);
    zero.init(0);
    ASSERT_EQ(a.lattice.size(), 4096u);
    EXPECT_EQ(a.lattice, b.lattice);
    // Seed 0 fills the same lattice as seed 1.
    EXPECT_EQ(a.lattice, zero.lattice);
    for (double x = -20; x < 20; x += 0.37) {
        const v3 p(x, x * 0.5 + 0.1, -x * 1.3);
        ASSERT_EQ(a.noise(p), b.noise(p)) << p;
    }
    fastnoise other;
    other.init(2);
    EXPECT_NE(a.lattice, other.lattice);
    // Refilling with the first seed gives the first lattice again.
    other.init(1);
    EXPECT_EQ(other.lattice, a.lattice);
}

TEST(Fastnoise, LatticeValuesAndPeriod) {
    fastnoise n;
    n.init(77);
    // Entries are read at x + 16*y + 256*z and divided by 32768, so (3, 5, 7) reads entry 3 + 80 +
    // 1792 = 1875.
    auto value = [&](int index) { return n.lattice[index] / 32768.0; };
    const struct {
        v3 p;
        double want;
    } cases[] = {
        {{0, 0, 0}, value(0)},
        {{16, 0, 0}, value(0)},
        {{-16, 0, 0}, value(0)},
        {{3, 5, 7}, value(3 + 80 + 1792)},
        {{-13, 5 - 32, 7 + 48}, value(3 + 80 + 1792)},
        {{0.5, 0, 0}, (value(0) + value(1)) / 2},
        {{15.5, 0, 0}, (value(15) + value(0)) / 2},
        {{0, 0, 15.25}, value(15 * 256) * 0.75 + value(0) * 0.25},
    };
    // -13, -27 and 55 equal 3, 5 and 7 modulo 16; 15.5 blends cell 15 with cell 0 across the wrap;
    // z = 15.25 weighs entry 15*256 = 3840 by 0.75 and entry 0 by 0.25.
    for (const auto& c : cases) EXPECT_NEAR(n.noise(c.p), c.want, 1e-12) << c.p;
}

TEST(Fastnoise, RangeAndHostileCoordinates) {
    fastnoise n;
    n.init(5);
    for (double x = -40; x < 40; x += 0.731) {
        const double v = n.noise(v3(x, x * 0.3, x * -0.7));
        ASSERT_GE(v, -1.0);
        ASSERT_LT(v, 1.0);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Huge coordinates keep the cell they would have modulo 16; others fall in cell 0.
    EXPECT_EQ(n.noise(v3(1e300, 0, 0)), n.noise(v3(std::fmod(1e300, 16.0), 0, 0)));
    // 2^32 + 3 lands in cell 3, like 3 itself.
    EXPECT_EQ(n.noise(v3(4294967296.0 + 3, 0, 0)), n.noise(v3(3, 0, 0)));
    for (double bad : {inf, -inf, nan, -1e300})
        EXPECT_TRUE(std::isfinite(n.noise(v3(bad, bad, bad))));
}

TEST(Fastnoise, CountedByTracer) {
    // The count is 1 while a lives after init and drops to 0 once it leaves its scope.
    tracer_enable("fastnoise");
    {
        fastnoise a;
        a.init(3);
        EXPECT_EQ(tracer_count("fastnoise"), 1);
    }
    EXPECT_EQ(tracer_count("fastnoise"), 0);
    tracer_close();
}
