/*
 * Turns a 624-word state into numbers: seeding or a first draw fills it, the whole state is
 * regenerated each time all 624 words are handed out, and each word is tempered into a double;
 * get, get_index and gauss all draw through operator>>.
 */
#include "util/rngen.h"

#include <cmath>

namespace {
constexpr int state_words = 624;
constexpr int shift_words = 397;
constexpr uint32_t matrix_a = 0x9908b0dfu;
constexpr uint32_t upper_mask = 0x80000000u;
constexpr uint32_t lower_mask = 0x7fffffffu;
constexpr uint32_t unseeded_seed = 4357;
}  // namespace

void rngen::fill(uint32_t s) {
    mt[0] = s;
    for (int i = 1; i < state_words; ++i) mt[i] = mt[i - 1] * 69069u;
    mti = state_words;
}

void rngen::seed(unsigned long s) {
    const uint32_t word = static_cast<uint32_t>(s);
    // A zero seed would make every state word zero, since each is the previous one times a
    // constant.
    fill(word == 0 ? 1u : word);
}

void rngen::regenerate() {
    // In place and in increasing order: later words read the already regenerated ones.
    for (int k = 0; k < state_words; ++k) {
        const uint32_t y = (mt[k] & upper_mask) | (mt[(k + 1) % state_words] & lower_mask);
        mt[k] = mt[(k + shift_words) % state_words] ^ (y >> 1) ^ ((y & 1u) ? matrix_a : 0u);
    }
    mti = 0;
}

rngen& rngen::operator>>(double& d) {
    if (mti >= state_words) {
        // 625 means never seeded; fill leaves mti at 624, so regenerate runs right after it.
        if (mti == state_words + 1) fill(unseeded_seed);
        regenerate();
    }
    uint32_t y = mt[mti++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    d = static_cast<double>(y) / 4294967295.0;
    return *this;
}

double rngen::get() {
    double d;
    *this >> d;
    return d;
}

int rngen::get_index(int n) {
    const double u = get();
    if (n <= 0) return 0;
    const int r = static_cast<int>(n * u);
    // n * u reaches n only when u is exactly 1.0; for example n = 6 then gives 6, which is folded
    // to 0.
    return r < n ? r : 0;
}

double rngen::gauss(double deviation, double mean) {
    double u, v, s;
    do {
        u = 2.0 * get() - 1.0;
        v = 2.0 * get() - 1.0;
        s = u * u + v * v;
    } while (s == 0.0 || s > 1.0);
    return mean + deviation * u * std::sqrt(-2.0 * std::log(s) / s);
}
