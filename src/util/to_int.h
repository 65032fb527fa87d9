// The one conversion of numbers from scripts and files into ints: NaN counts as 0 and
// every value is clamped into [lo, hi] before the cast, so no cast is ever out of range.
#pragma once

#include <climits>
#include <cmath>

inline int to_int_clamped(double v, int lo = INT_MIN, int hi = INT_MAX) {
    if (std::isnan(v)) v = 0.0;
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return static_cast<int>(v);
}
