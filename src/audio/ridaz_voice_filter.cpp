#include "audio/ridaz_voice_filter.h"

#include <cmath>

namespace {

// The 256-entry resonance table of the filter, falling from 131072 in steps of 0.1875 dB.
double resonance_table(int i) {
    return std::floor(131072.0 * std::pow(10.0, -0.1875 * i / 20.0));
}

}  // namespace

void ridaz_voice_filter::set(bool new_on, double new_cutoff, double new_resonance) {
    const bool changed = new_cutoff != cutoff || new_resonance != resonance;
    on = new_on;
    cutoff = new_cutoff;
    resonance = new_resonance;
    if (on && changed) recompute_coeffs();
}

void ridaz_voice_filter::recompute_coeffs() {
    // NaN and negative resonances count as 0.
    const double level = 255 * resonance;
    const int a = level >= 0 ? static_cast<int>(std::min(level, 255.0)) : 0;
    const double q = resonance_table(a) / 32768.0;
    // A cutoff of 0 would divide by zero; such a filter passes nothing useful anyway.
    const double cut = cutoff != 0 && std::isfinite(cutoff) ? cutoff : 1.0;
    const double d = q - std::min((1 - q) * cut, 2.0);
    const double k = d / cut;
    const double c = 1 / (cut * cut);
    const double f = 1 + k + c;
    c0 = static_cast<int>(2048 / f);
    c1 = static_cast<int>(2048 * (k + 2 * c) / f);
    c2 = static_cast<int>(-2048 * c / f);
}
