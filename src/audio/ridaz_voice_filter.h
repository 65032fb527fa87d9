// The voice's two-pole low-pass filter: its cutoff and resonance, the coefficients made
// from them, and the last two outputs it feeds back. Part of the voice's state, touched
// under the voice's lock.
#pragma once

#include <algorithm>
#include <cstdint>

struct ridaz_voice_filter {
    bool on = false;
    double cutoff = 0;
    double resonance = 0;
    int c0 = 0, c1 = 0, c2 = 0;  // 11-bit fixed-point coefficients
    int y1 = 0, y2 = 0;          // the last two outputs

    // Coefficients are made again only when the filter is on and the values changed.
    void set(bool new_on, double new_cutoff, double new_resonance);
    // One sample through the filter.
    int64_t apply(int64_t s) {
        s = std::clamp<int64_t>((int64_t{c0} * s + int64_t{c1} * y1 + int64_t{c2} * y2) >> 11,
                                -32768, 32767);
        y2 = y1;
        y1 = static_cast<int>(s);
        return s;
    }

  private:
    void recompute_coeffs();
};
