/*
 * Tests the fixed-size vector template vecco. The default value is zero, and comparison is
 * lexicographic, so vecco can key a std::set. The tests cover arithmetic and element-type
 * conversion, and safe_normalize with its fallback from a zero vector to the unit x axis. They
 * also cover cross_product writing into one of its own inputs, linear and cosine interpolation,
 * compact text output, and index checks that stop the process.
 */
#include "util/vecco.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace {
using v3 = vecco<double, 3>;
using f3 = vecco<float, 3>;
}  // namespace

TEST(Vecco, DefaultIsZeroAndOrderIsLexicographic) {
    const vecco<double, 3> zero;
    EXPECT_EQ(zero[0], 0.0);
    EXPECT_EQ(zero[1], 0.0);
    EXPECT_EQ(zero[2], 0.0);
    const vecco<int, 2> a(1, 5), b(2, 0), c(1, 6);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(a < a);
    // The duplicate a collapses, so three cells remain, and a, the smallest, comes first.
    std::set<vecco<int, 2>> cells = {b, a, c, a};
    EXPECT_EQ(cells.size(), 3u);
    EXPECT_EQ(*cells.begin(), a);
}

TEST(Vecco, SafeNormalize) {
    struct Case {
        vecco<double, 3> in;
        bool with_length;
        double length;
        vecco<double, 3> out;
    };
    // (3,0,4) has length 5, so it scales to (0.6,0,0.8), or to (6,0,8) when the length asked for
    // is 10. A requested length of 0 gives the zero vector. A zero input becomes (1,0,0) whatever
    // length is asked for.
    const Case cases[] = {
        {{3, 0, 4}, false, 0, {0.6, 0, 0.8}}, {{0, 0, 0}, false, 0, {1, 0, 0}},
        {{3, 0, 4}, true, 10, {6, 0, 8}},     {{3, 0, 4}, true, 0, {0, 0, 0}},
        {{0, 0, 0}, true, 10, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        vecco<double, 3> v = c.in;
        if (c.with_length)
            safe_normalize(v, c.length);
        else
            safe_normalize(v);
        // The streamed input and the component index label any failing case.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.out[i], 1e-12) << c.in << " " << i;
    }
    vecco<double, 2> d(3, 4);
    safe_normalize(d, 10);  // an int length converts to the element type
    EXPECT_EQ(d, (vecco<double, 2>(6, 8)));
    vecco<float, 3> f(0.0f, 3.0f, 4.0f);
    safe_normalize(f);
    EXPECT_FLOAT_EQ(f[1], 0.6f);
    EXPECT_FLOAT_EQ(f[2], 0.8f);
    vecco<float, 3> fz;
    safe_normalize(fz);
    EXPECT_EQ(fz, f3(1, 0, 0));
}

TEST(Vecco, ArithmeticAndConversion) {
    const v3 a(1, 2, 3), b(4, 5, 6);
    EXPECT_EQ(a + b, v3(5, 7, 9));
    EXPECT_EQ(b - a, v3(3, 3, 3));
    EXPECT_EQ(2 * a, v3(2, 4, 6));
    EXPECT_EQ(a * 2.0 / 2.0, a);
    EXPECT_EQ(-a, v3(-1, -2, -3));
    // The dot product is 1*4 + 2*5 + 3*6 = 32, and the length of (2,3,6) is sqrt(4+9+36) = 7.
    EXPECT_EQ(a.dot(b), 32.0);
    EXPECT_EQ(v3(2, 3, 6).length(), 7.0);
    EXPECT_EQ(f3(v3(0.5, -1, 2)), f3(0.5f, -1.0f, 2.0f));
    // Conversion to int truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    EXPECT_EQ((vecco<int, 2>(vecco<double, 2>(2.9, -2.9))), (vecco<int, 2>(2, -2)));
    // The float length is formed in double: squares of 1e20f overflow a float sum.
    f3 big(1e20f, 0.0f, 1e20f);
    safe_normalize(big);
    // Each nonzero component ends at 1/sqrt(2).
    EXPECT_FLOAT_EQ(big[0], 0.70710678f);
}

TEST(Vecco, CrossProductAllowsOutputToBeAnInput) {
    const vecco<double, 3> x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    vecco<double, 3> c;
    cross_product(x, y, c);
    EXPECT_EQ(c, z);
    vecco<double, 3> a = x;
    // a is both input and output, and the result still equals x cross y, so the product must be
    // formed in full before a is written.
    cross_product(a, y, a);
    EXPECT_EQ(a, z);
    vecco<double, 3> b = y;
    // z cross y is -x, and this time the second input doubles as the output.
    cross_product(z, b, b);
    EXPECT_EQ(b, v3(-1, 0, 0));
}

TEST(Vecco, Interpolation) {
    const vecco<double, 3> ends[2] = {{0, 10, -2}, {4, 20, 2}};
    EXPECT_EQ(interpolate1_linear(ends, 0.0), ends[0]);
    EXPECT_EQ(interpolate1_linear(ends, 1.0), ends[1]);
    // Values of t outside [0,1] extrapolate: at t=2, x is 0 + 2*(4-0) = 8.
    EXPECT_EQ(interpolate1_linear(ends, 2.0), v3(8, 30, 6));
    EXPECT_EQ(interpolate1_linear(ends, -1.0), v3(-4, 0, -6));

    const vecco<double, 3> patch[2][2] = {{{0, 0, 0}, {4, 0, 0}}, {{0, 8, 0}, {4, 8, 16}}};
    struct Case {
        double t[2];
        vecco<double, 3> out;
    };
    // At the centre each cosine weight is 0.5, so the result is the plain average of the corners:
    // x=(0+4+0+4)/4=2, y=(0+0+8+8)/4=4, z=16/4=4. t[0] runs along the inner index and t[1] along
    // the outer one, so {1,0} lands on patch[0][1].
    const Case cases[] = {
        {{0.5, 0.5}, {2, 4, 4}}, {{0, 0}, patch[0][0]}, {{1, 0}, patch[0][1]},
        {{0, 1}, patch[1][0]},   {{1, 1}, patch[1][1]},
    };
    for (const Case& c : cases) {
        const vecco<double, 3> r = interpolate2_cosine(patch, c.t);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.out[i], 1e-12) << c.t[0] << "," << c.t[1];
    }
}

TEST(Vecco, TextHasNoBlanks) {
    std::ostringstream text;
    text << vecco<int, 2>(3, -4) << vecco<float, 3>(0.5f, 1.0f, -2.25f);
    // Components are joined by commas inside parentheses, and floats use default stream
    // formatting, so 1.0f prints as 1.
    EXPECT_EQ(text.str(), "(3,-4)(0.5,1,-2.25)");
}

// The check must survive release builds (NDEBUG), which is the build that ships.
TEST(VeccoDeathTest, IndexOutsideRangeStops) {
    vecco<int, 2> v;
    // The expected message is a regular expression, which is why the parentheses are escaped.
    EXPECT_DEATH(v[2] = 1, "vecco:198: Assertion `\\(Index >= 0\\) && \\(Index < S\\)' failed");
    EXPECT_DEATH(v[-1] = 1, "vecco:198");
    const vecco<int, 2> w;
    // The const subscript has its own check, so both overloads are exercised.
    EXPECT_DEATH((void)w[-1], "vecco:206: Assertion");
    EXPECT_DEATH((void)w[2], "vecco:206");
}
