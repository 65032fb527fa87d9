// The voice's mixing kernels: a mono 16-bit sample read at a fixed-point step, interpolated,
// amplified and added into interleaved stereo frames under ramping gains, in plain and AVX2
// forms chosen once at start-up. They touch only the buffers they are handed; the voice
// calls them on the audio thread under its lock.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace voice_mix {

// Gains and interpolation weights are 14-bit fractions: 16384 is unity.
constexpr int unity = 16384;
constexpr int frac_mask = unity - 1;
constexpr int ramp_step = 16;
// A speed beyond a million sample frames per output frame ends any sample at once; the cap
// keeps the fixed-point position far from overflow.
constexpr double max_speed = 1048576.0;

inline short clamp16(int64_t x) {
    return static_cast<short>(std::clamp<int64_t>(x, -32768, 32767));
}

// Speed in sample frames per output frame as a 14-bit fixed-point step. A speed that is not
// a positive finite number holds the voice where it is.
inline int64_t fixed_step(double speed) {
    if (!(speed > 0)) return 0;
    return static_cast<int64_t>(std::min(speed, max_speed) * unity);
}

inline int master_gain_q(double amp) {
    if (!(amp >= 0)) return 0;
    if (amp > 8) return 8 * unity;
    return static_cast<int>(amp * unity);
}

// One channel's gain moving linearly toward its target by 16/16384 per frame.
struct gain_ramp {
    int value, target, lo, hi, delta;
    gain_ramp(int from, int to) : value(from), target(to) {
        if (from < to) {
            delta = ramp_step, lo = 0, hi = to;
        } else {
            delta = -ramp_step, lo = to, hi = unity;
        }
    }
    int step() { return value = std::clamp(value + delta, lo, hi); }
    int frames_left() const { return (std::abs(target - value) + ramp_step - 1) / ramp_step; }
};

// Mixes `count` frames in which nothing happens but interpolation (no loop wrap, no sample
// end, every partner frame inside the `length` words of data): the gains ramp first, then
// the settled frames take the fastest kernel. Advances `pos` past them.
void mix_run(const int16_t* data, int64_t length, int64_t& pos, int64_t step, int ampq,
             gain_ramp& left, gain_ramp& right, short* out, int count);

// How many of the next frames (at most `want`) stay below frame `limit`.
inline int event_free_frames(int64_t pos, int64_t step, int64_t limit, int want) {
    if (limit <= 0) return 0;
    const int64_t room = limit * unity - 1 - pos;
    if (room < 0) return 0;
    if (step == 0) return want;
    return static_cast<int>(std::min<int64_t>(want, room / step));
}

}  // namespace voice_mix
