#include "util/itostr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace {
struct value_text {
    double value;
    const char* text;
};
}  // namespace

TEST(Itostr, Integers) {
    EXPECT_EQ(itostr(0), "0");
    EXPECT_EQ(itostr(-42), "-42");
    EXPECT_EQ(itostr(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(ftostr(1.5), "1.500000");
    EXPECT_EQ(ftostr(-1e20), "-100000000000000000000.000000");
}

TEST(Itostr, FixedDecimals) {
    struct row {
        double value;
        int decimals;
        std::string text;
    };
    const row rows[] = {
        {2.7, 0, "2"},
        {-2.7, 0, "-2"},
        {-0.5, 0, "0"},
        {-0.5, 1, "-0.5"},
        {-0.25, 1, "-0.2"},
        {3.14159, 2, "3.14"},
        {1.999, 2, "1.99"},
        {0.05, 2, "0.05"},
        {7, 3, "7.000"},
        {2.05, 2, "2.04"},
        {0.001, 3, "0.001"},
        {12.5, 1, "12.5"},
        {0.37, 4, "0.3700"},
        {-0.0, 2, "0.00"},
        {5, -3, "5"},
        // Beyond the int range: no cast, the digits of the stored double.
        {3e9, 2, "3000000000.00"},
        {-1e20, 0, "-100000000000000000000"},
        {0.1, 25, "0.1000000000000000055511151"},
        {0x1p100, 1, "1267650600228229401496703205376.0"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(ftostr(r.value, r.decimals), r.text) << r.value << " " << r.decimals;
}

TEST(Itostr, NonFinite) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (int decimals : {0, 3, 30}) {
        EXPECT_EQ(ftostr(nan, decimals), "nan");
        EXPECT_EQ(ftostr(inf, decimals), "inf");
        EXPECT_EQ(ftostr(-inf, decimals), "-inf");
    }
    EXPECT_EQ(ftostr_figs(nan, 3), "nan");
    EXPECT_EQ(ftostr_figs(inf, 3), "inf");
    EXPECT_EQ(ftostr(1.0, 2147483647).size(), 2u + 1100u);
}

TEST(Itostr, SignificantFigures) {
    const value_text rows[] = {
        {0.75, "0.7500"},
        {1, "1.0000"},
        {0, "0"},
        {150, "150.00"},
        {999, "999.00"},
        {12345, "12345"},
        {-1.5, "-1"},
        {1e-7, "0.00000010000"},
        {1e15, "1000000000000000"},
        {4e9, "4000000000"},
        // ln(1000) / ln(10) comes out just below 3 in doubles, so 1000 keeps two decimals.
        {1000, "1000.00"},
    };
    for (const auto& r : rows) EXPECT_EQ(ftostr_figs(r.value, 3), r.text) << r.value;
    EXPECT_EQ(ftostr_figs(1e-300, 3), "0." + std::string(299, '0') + "1000");
}

// Settings are read back with strtod and written again at every save, so what is written
// must write itself again: the nearest double of 1.0069 lies just below it, and cutting
// that double's own digits lost one in the last place at each save.
TEST(Itostr, SignificantFiguresReadBackWriteTheSameText) {
    const value_text rows[] = {
        {1.0069, "1.0069"},
        {0.01587, "0.01587"},
        {7.354e-8, "0.00000007354"},
        // Reads back as 1000, which asks two decimals.
        {1000.0001, "1000.00"},
        {1000.05, "1000.00"},
    };
    for (const auto& r : rows) EXPECT_EQ(ftostr_figs(r.value, 3), r.text) << r.value;

    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-320, 308), mantissa(1, 10);
    for (int i = 0; i < 100000; ++i) {
        const double value = mantissa(random) * std::pow(10.0, std::floor(exponent(random)));
        const std::string written = ftostr_figs(value, 3);
        ASSERT_EQ(ftostr_figs(std::strtod(written.c_str(), nullptr), 3), written) << value;
    }
}

TEST(Itostr, Unitized) {
    const value_text rows[] = {
        {500, "500.0 B"},   {999, "999.0 B"},    {1000, "1.000 KB"},
        {1536, "1.536 KB"}, {25000, "25.00 KB"}, {2.5e12, "2 TB"},
        {0, "0 B"},         {-5, "-5 B"},        {1e30, "1000000000000000000 TB"},
    };
    for (const auto& r : rows) EXPECT_EQ(get_unitized_string(r.value, "B"), r.text) << r.value;
}
