/*
 * Tests the rngen generator: fixed output for seed 1, seeds that must give the same stream (0 and
 * 1, unseeded and 4357, values differing only above bit 31), the bounds of get_index, reseeding,
 * the spread of gauss, the range of get, and tracer counting. get, operator>>, get_index and gauss
 * all draw from one stream, so each call moves every later result along by one place.
 */
#include "util/rngen.h"

#include <gtest/gtest.h>

TEST(Rngen, KnownSequenceOfSeedOne) {
    rngen r;
    r.seed(1);
    EXPECT_NEAR(r.get(), 0.883866, 1e-6);
    double d;
    // operator>> takes the next number just as get would, so d is the second number of seed 1.
    r >> d;
    EXPECT_NEAR(d, 0.973821, 1e-6);
    EXPECT_NEAR(r.get(), 0.507583, 1e-6);

    rngen first;
    first.seed(1);
    // A fresh generator seeded with 1 is used so get_index sees the first number, 0.883866; the
    // result 8 agrees with truncating 0.883866 × 10.
    EXPECT_EQ(first.get_index(10), 8);
}

TEST(Rngen, EqualSeedsGiveEqualSequences) {
    struct Case {
        bool seed_a;
        unsigned long a;
        unsigned long b;
    };
    // Seed 0 is taken as 1; an unseeded generator starts as if seeded with 4357; only the low
    // 32 bits of the seed count.
    const Case cases[] = {{true, 0, 1}, {false, 0, 4357}, {true, 7, 7 + (1ul << 32)}};
    for (const Case& c : cases) {
        rngen a, b;
        // When seed_a is false, a is never seeded, so this case compares the default state with
        // seed 4357.
        if (c.seed_a) a.seed(c.a);
        b.seed(c.b);
        // Run past one state regeneration with a mix of every drawing operation.
        for (int i = 0; i < 700; ++i) {
            // Cycling on i % 3 interleaves all three drawing calls, so each assertion holds only
            // if both generators use numbers in step; streaming i names the first draw that
            // differs.
            switch (i % 3) {
                case 0:
                    ASSERT_EQ(a.get(), b.get()) << i;
                    break;
                case 1:
                    ASSERT_EQ(a.get_index(1000), b.get_index(1000)) << i;
                    break;
                default:
                    ASSERT_EQ(a.gauss(2.0, 1.0), b.gauss(2.0, 1.0)) << i;
                    break;
            }
        }
    }
}

TEST(Rngen, DifferentSeedsDiffer) {
    rngen a, b;
    a.seed(1);
    b.seed(2);
    EXPECT_NE(a.get(), b.get());
}

TEST(Rngen, GetIndexBoundsAndConsumption) {
    rngen a, b;
    a.seed(5);
    b.seed(5);
    // Ranges of 1, 0 and -5 all give 0, yet each call still uses one number, so after three calls
    // a and b stand at the same place and their next get values match.
    for (int n : {1, 0, -5}) {
        EXPECT_EQ(a.get_index(n), 0) << n;
        b.get();  // every call consumes one number
    }
    EXPECT_EQ(a.get(), b.get());
    // 2000 draws from a range of 7 must all fall in 0 to 6.
    for (int i = 0; i < 2000; ++i) {
        const int k = a.get_index(7);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 7);
    }
}

TEST(Rngen, ReseedRestartsTheSequence) {
    rngen r;
    r.seed(9);
    const double first = r.get();
    r.get();
    r.seed(9);
    EXPECT_EQ(r.get(), first);
}

TEST(Rngen, Gauss) {
    rngen r;
    r.seed(3);
    // With a first argument of 0.0 the result is exactly the second argument, so that argument is
    // returned unchanged when there is no spread.
    EXPECT_EQ(r.gauss(0.0, 2.5), 2.5);
    int negative = 0, positive = 0;
    double sum = 0.0;
    for (int i = 0; i < 10000; ++i) {
        // Spread 1 about 0: of 10000 draws, more than 4500 must fall on each side, and the mean
        // must lie within 0.05 of 0.
        const double g = r.gauss(1.0, 0.0);
        (g < 0 ? negative : positive)++;
        sum += g;
    }
    EXPECT_GT(negative, 4500);
    EXPECT_GT(positive, 4500);
    EXPECT_NEAR(sum / 10000, 0.0, 0.05);
}

TEST(Rngen, NumbersStayInUnitRange) {
    rngen r;
    r.seed(11);
    for (int i = 0; i < 5000; ++i) {
        const double d = r.get();
        ASSERT_GE(d, 0.0);
        ASSERT_LE(d, 1.0);
    }
}

TEST(Rngen, CountedByTracer) {
    tracer_enable("rngen");
    {
        rngen a;
        rngen b = a;
        // The copy b counts as a second live generator; once both leave the block the count is
        // back to 0.
        EXPECT_EQ(tracer_count("rngen"), 2);
    }
    EXPECT_EQ(tracer_count("rngen"), 0);
    tracer_close();
}
