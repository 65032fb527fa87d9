// Phases and counters of the animated kinds wrap with C's fmod (the remainder keeps the sign
// of the dividend). A zero period or an infinite step would leave NaN in the phase for good;
// such a phase starts over from 0 instead.
#pragma once

#include <cmath>
#include <numbers>

inline double wrap_phase(double value, double period) {
    const double wrapped = std::fmod(value, period);
    return std::isfinite(wrapped) ? wrapped : 0.0;
}

constexpr double two_pi = 2 * std::numbers::pi;
