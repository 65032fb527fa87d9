#include "audio/ridaz_voice.h"

#include <immintrin.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "util/loader.h"
#include "util/log.h"

namespace {

// Gains and interpolation weights are 14-bit fractions: 16384 is unity.
constexpr int unity = 16384;
constexpr int frac_mask = unity - 1;
constexpr int ramp_step = 16;
// A speed beyond a million sample frames per output frame ends any sample at once; the cap
// keeps the fixed-point position far from overflow.
constexpr double max_speed = 1048576.0;

short clamp16(int64_t x) {
    return static_cast<short>(std::clamp<int64_t>(x, -32768, 32767));
}

// NaN falls to the lower bound, so a bad parameter silences a voice instead of poisoning it.
double clamp_param(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// Speed in sample frames per output frame as a 14-bit fixed-point step. A speed that is not
// a positive finite number holds the voice where it is.
int64_t fixed_step(double speed) {
    if (!(speed > 0)) return 0;
    return static_cast<int64_t>(std::min(speed, max_speed) * unity);
}

int master_gain_q(double amp) {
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

// Mixes `count` frames in which nothing happens but interpolation: no loop wrap, no sample
// end, the partner frame inside the data. W is int32_t when the products fit in 32 bits
// (master gain up to 2), int64_t otherwise.
template <class W, bool ramping>
void mix_span(const int16_t* data, int64_t& pos, int64_t step, int ampq, gain_ramp& left,
              gain_ramp& right, short* out, int count) {
    int64_t p = pos;
    W gl = left.value, gr = right.value;
    for (int k = 0; k < count; ++k) {
        p += step;
        const int64_t ip = p >> 14;
        const W frac = static_cast<W>(p & frac_mask);
        W s = (W(data[ip]) * (unity - frac) + W(data[ip + 1]) * frac) >> 14;
        s = (s * ampq) >> 13;
        if constexpr (ramping) {
            gl = left.step();
            gr = right.step();
        }
        out[2 * k] = clamp16(out[2 * k] + ((s * gl) >> 14));
        out[2 * k + 1] = clamp16(out[2 * k + 1] + ((s * gr) >> 14));
    }
    pos = p;
}

// The steady case (gains settled, master gain up to 2) in two passes over short chunks:
// first the interpolated, amplified sample values, then their addition into the buffer.
// The straight copy and the addition are plain loops the compiler vectorises. Results are
// identical to mix_span.
constexpr int chunk_frames = 256;

// Positions inside a chunk are taken from its first frame, in 32 bits: `base` is the data
// at the chunk's whole position, `frac0` its fraction.
void interpolate_chunk(const int16_t* base, int32_t frac0, int32_t step, int ampq, int32_t* s,
                       int count) {
    for (int k = 0; k < count; ++k) {
        const int32_t p = frac0 + (k + 1) * step;
        const int32_t ip = p >> 14, frac = p & frac_mask;
        const int32_t d0 = base[ip];
        // d0 (16384 - frac) + d1 frac, with one product fewer.
        s[k] = ((((d0 * unity) + (base[ip + 1] - d0) * frac) >> 14) * ampq) >> 13;
    }
}

// With AVX2, eight frames at a time. The eight frames and their partners come from one
// window of the data when the step is below about 2.1 frames (at most 16 words past the
// first frame): two unaligned loads, one a word later, give every frame-and-partner pair
// as a 32-bit lane of one or the other, picked out by permutes. Larger steps and windows
// that would read past `avail` words take a 32-bit gather of each frame and its partner.
constexpr int32_t window_step_limit = 35000;

[[gnu::target("avx2")]] __m256i pairs_in_window(const int16_t* first_word, __m256i offset) {
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first_word));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first_word + 1));
    const __m256i half = _mm256_srli_epi32(offset, 1);
    const __m256 from_even = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(even, half));
    const __m256 from_odd = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(odd, half));
    // An odd offset takes the lane from the load that starts a word later.
    const __m256 odd_offset = _mm256_castsi256_ps(_mm256_slli_epi32(offset, 31));
    return _mm256_castps_si256(_mm256_blendv_ps(from_even, from_odd, odd_offset));
}

[[gnu::target("avx2")]] void interpolate_chunk_avx2(const int16_t* base, int32_t frac0,
                                                    int32_t step, int ampq, int32_t* s, int count,
                                                    int64_t avail) {
    const __m256i vstep = _mm256_set1_epi32(step);
    __m256i p =
        _mm256_add_epi32(_mm256_set1_epi32(frac0),
                         _mm256_mullo_epi32(_mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8), vstep));
    const __m256i advance = _mm256_slli_epi32(vstep, 3);
    const __m256i mask = _mm256_set1_epi32(frac_mask);
    const __m256i gain = _mm256_set1_epi32(ampq);
    const bool windowed = step < window_step_limit;
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i ip = _mm256_srai_epi32(p, 14);
        const __m256i frac = _mm256_and_si256(p, mask);
        const int32_t first = _mm256_cvtsi256_si32(ip);
        const __m256i pair =
            windowed && first + 17 <= avail
                ? pairs_in_window(base + first, _mm256_sub_epi32(ip, _mm256_set1_epi32(first)))
                : _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), ip, 2);
        const __m256i d0 = _mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16);
        const __m256i d1 = _mm256_srai_epi32(pair, 16);
        __m256i v = _mm256_add_epi32(_mm256_slli_epi32(d0, 14),
                                     _mm256_mullo_epi32(_mm256_sub_epi32(d1, d0), frac));
        v = _mm256_srai_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(v, 14), gain), 13);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(s + k), v);
        p = _mm256_add_epi32(p, advance);
    }
    interpolate_chunk(base, frac0 + k * step, step, ampq, s + k, count - k);
}

void interpolate_chunk_plain(const int16_t* base, int32_t frac0, int32_t step, int ampq, int32_t* s,
                             int count, int64_t) {
    interpolate_chunk(base, frac0, step, ampq, s, count);
}

// The same at exactly one sample frame per output frame from a whole position: no
// interpolation, a straight run of the data.
[[gnu::always_inline]] inline void copy_chunk_body(const int16_t* __restrict data, int ampq,
                                                   int32_t* __restrict s, int count) {
    for (int k = 0; k < count; ++k) s[k] = (int32_t{data[k]} * ampq) >> 13;
}

[[gnu::always_inline]] inline void add_chunk_body(const int32_t* __restrict s, int32_t gl,
                                                  int32_t gr, short* __restrict out, int count) {
    for (int k = 0; k < count; ++k) {
        const int32_t l = out[2 * k] + ((s[k] * gl) >> 14);
        const int32_t r = out[2 * k + 1] + ((s[k] * gr) >> 14);
        out[2 * k] = static_cast<short>(std::min(std::max(l, -32768), 32767));
        out[2 * k + 1] = static_cast<short>(std::min(std::max(r, -32768), 32767));
    }
}

// Each compiled twice, for the baseline processor and for AVX2, whose 32-bit vector products
// make the loops several times faster. The choice is made once at start-up; compiler-made
// clones would be chosen during relocation, before the sanitizers are ready.
void copy_chunk_plain(const int16_t* data, int ampq, int32_t* s, int count) {
    copy_chunk_body(data, ampq, s, count);
}
[[gnu::target("avx2")]] void copy_chunk_avx2(const int16_t* data, int ampq, int32_t* s, int count) {
    copy_chunk_body(data, ampq, s, count);
}
void add_chunk_plain(const int32_t* s, int32_t gl, int32_t gr, short* out, int count) {
    add_chunk_body(s, gl, gr, out, count);
}
// Eight frames at a time: both channels' contributions interleaved into the order of the
// buffer, added in 32 bits and packed back with the 16-bit saturation.
[[gnu::target("avx2")]] void add_chunk_avx2(const int32_t* s, int32_t gl, int32_t gr, short* out,
                                            int count) {
    const __m256i left = _mm256_set1_epi32(gl), right = _mm256_set1_epi32(gr);
    int k = 0;
    for (; k + 8 <= count; k += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k));
        const __m256i l = _mm256_srai_epi32(_mm256_mullo_epi32(v, left), 14);
        const __m256i r = _mm256_srai_epi32(_mm256_mullo_epi32(v, right), 14);
        // Frames 0, 1 | 4, 5 and 2, 3 | 6, 7, regrouped as frames 0 to 3 and 4 to 7.
        const __m256i lo = _mm256_unpacklo_epi32(l, r), hi = _mm256_unpackhi_epi32(l, r);
        const __m256i first = _mm256_permute2x128_si256(lo, hi, 0x20);
        const __m256i second = _mm256_permute2x128_si256(lo, hi, 0x31);
        __m256i* block = reinterpret_cast<__m256i*>(out + 2 * k);
        const __m256i o = _mm256_loadu_si256(block);
        const __m256i sum_first =
            _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(o)), first);
        const __m256i sum_second =
            _mm256_add_epi32(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(o, 1)), second);
        // The pack interleaves its inputs by 128-bit halves; the permute puts them back in order.
        _mm256_storeu_si256(
            block, _mm256_permute4x64_epi64(_mm256_packs_epi32(sum_first, sum_second), 0xD8));
    }
    add_chunk_body(s + k, gl, gr, out + 2 * k, count - k);
}

const bool has_avx2 = __builtin_cpu_supports("avx2");
const auto copy_chunk = has_avx2 ? copy_chunk_avx2 : copy_chunk_plain;
const auto add_chunk = has_avx2 ? add_chunk_avx2 : add_chunk_plain;
const auto interpolate = has_avx2 ? interpolate_chunk_avx2 : interpolate_chunk_plain;

// `length` is the data's, for reads that look ahead of the frames mixed.
void mix_steady32(const int16_t* data, int64_t length, int64_t& pos, int64_t step, int ampq, int gl,
                  int gr, short* out, int count) {
    int32_t s[chunk_frames];
    // Positions within a chunk must fit in 32 bits.
    if (step >= (int64_t{1} << 22)) {
        gain_ramp left(gl, gl), right(gr, gr);
        mix_span<int64_t, false>(data, pos, step, ampq, left, right, out, count);
        return;
    }
    for (int done_frames = 0; done_frames < count; done_frames += chunk_frames) {
        const int n = std::min(chunk_frames, count - done_frames);
        const int16_t* base = data + (pos >> 14);
        const int32_t frac0 = static_cast<int32_t>(pos & frac_mask);
        if (step == unity && frac0 == 0)
            copy_chunk(base + 1, ampq, s, n);
        else
            interpolate(base, frac0, static_cast<int32_t>(step), ampq, s, n, data + length - base);
        add_chunk(s, gl, gr, out + 2 * done_frames, n);
        pos += n * step;
    }
}

template <class W>
void mix_run(const int16_t* data, int64_t n, int64_t& pos, int64_t step, int ampq, gain_ramp& left,
             gain_ramp& right, short* out, int count) {
    const int ramp = std::min(count, std::max(left.frames_left(), right.frames_left()));
    mix_span<W, true>(data, pos, step, ampq, left, right, out, ramp);
    if constexpr (std::is_same_v<W, int32_t>)
        mix_steady32(data, n, pos, step, ampq, left.value, right.value, out + 2 * ramp,
                     count - ramp);
    else
        mix_span<W, false>(data, pos, step, ampq, left, right, out + 2 * ramp, count - ramp);
}

// How many of the next frames (at most `want`) stay below frame `limit`.
int event_free_frames(int64_t pos, int64_t step, int64_t limit, int want) {
    if (limit <= 0) return 0;
    const int64_t room = limit * unity - 1 - pos;
    if (room < 0) return 0;
    if (step == 0) return want;
    return static_cast<int>(std::min<int64_t>(want, room / step));
}

// The 256-entry resonance table of the filter, falling from 131072 in steps of 0.1875 dB.
double resonance_table(int i) {
    return std::floor(131072.0 * std::pow(10.0, -0.1875 * i / 20.0));
}

}  // namespace

ridaz_voice::ridaz_voice() {
    reset_locked();
}

ridaz_voice::~ridaz_voice() = default;

void ridaz_voice::reset_locked() {
    base_sample.clear();
    position = prev_volume = prev_pan = cutoff = resonance = 0;
    filter_flag = false;
    c0 = c1 = c2 = y1 = y2 = 0;
    rate = volume = 1.0;
    pan = 0.5;
    stopping.store(false, std::memory_order_relaxed);
    ready_flag = false;
}

void ridaz_voice::reset_params(int) {
    // The old sample is let go after the lock is released: its last release may reach the
    // leak tracer, whose lock must never be taken while a voice lock is held.
    ref<sample> old = base_sample;
    std::lock_guard<std::mutex> lock(param_mutex);
    reset_locked();
    done.store(false, std::memory_order_release);
}

void ridaz_voice::init(const ref<sample>& base) {
    reset_params();
    std::lock_guard<std::mutex> lock(param_mutex);
    base_sample = base;
}

void ridaz_voice::init(const std::string& name) {
    ref<sample> loaded = loader ? loader->load_sample(name) : ref<sample>();
    if (!loaded) {
        log_report('*', "ridaz voice init: can't load base sample ", name);
        return;
    }
    init(loaded);
}

void ridaz_voice::set_params(double new_rate, double new_volume, double new_pan) {
    if (stopping.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(param_mutex);
    rate = clamp_param(new_rate, 0, 16);
    volume = clamp_param(new_volume, 0, 1);
    pan = clamp_param(new_pan, 0, 1);
}

void ridaz_voice::set_pre_delay(int frames) {
    std::lock_guard<std::mutex> lock(param_mutex);
    pre_delay = std::max(frames, 0);
}

void ridaz_voice::ready() {
    std::lock_guard<std::mutex> lock(param_mutex);
    ready_flag = true;
}

void ridaz_voice::stop() {
    bool was_ready;
    {
        std::lock_guard<std::mutex> lock(param_mutex);
        volume = 0;
        stopping.store(true, std::memory_order_release);
        was_ready = ready_flag;
        if (!was_ready) {
            prev_volume = 0;
            ready_flag = true;
        }
    }
    if (!was_ready) {
        log_report('!', "ridaz voice stop warning: voice wasn't ready");
        log_continuation(
            "will initialize to zero volume, and make ready so that the voice can die...");
    }
}

void ridaz_voice::stop(uint32_t owner) {
    if (owner != generation || is_done()) return;
    stop();
}

void ridaz_voice::set_filter(bool on, double new_cutoff, double new_resonance) {
    if (stopping.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(param_mutex);
    const bool changed = new_cutoff != cutoff || new_resonance != resonance;
    filter_flag = on;
    cutoff = new_cutoff;
    resonance = new_resonance;
    if (on && changed) recompute_coeffs();
}

void ridaz_voice::recompute_coeffs() {
    const int a = std::clamp(static_cast<int>(clamp_param(255 * resonance, 0, 255)), 0, 255);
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

void ridaz_voice::mix_stereo_data(short* out, int frames, double amp, double speed) {
    if (is_done() || !out || frames <= 0) return;
    bool missing_sample = false;
    {
        std::lock_guard<std::mutex> lock(param_mutex);
        if (!ready_flag) return;
        const sample* base = base_sample.get();
        if (!base) {
            done.store(true, std::memory_order_release);
            missing_sample = true;
        } else {
            mix_locked(*base, out, frames, amp, speed);
        }
    }
    if (missing_sample) log_report('*', "ridaz voice mix stereo data fatal: no base sample");
}

void ridaz_voice::mix_locked(const sample& base, short* out, int frames, double amp, double speed) {
    if (pre_delay > frames) {
        pre_delay -= frames;
        return;
    }
    int k = pre_delay;
    pre_delay = 0;

    const int16_t* data = base.data.data();
    const int64_t n = static_cast<int64_t>(base.data.size());
    // A loop that does not lie inside the data is ignored: the sample plays once.
    const bool looping = base.loop_flag && base.loop_start >= 0 &&
                         base.loop_start < base.loop_end && base.loop_end <= n;
    const int64_t loop_start = looping ? base.loop_start : 0;
    const int64_t loop_end = looping ? base.loop_end : n;
    int64_t pos = static_cast<int64_t>(position * unity);
    const int64_t step = fixed_step(speed * rate);
    const bool silent_stop = stopping.load(std::memory_order_relaxed) && prev_volume == 0;
    // A held voice (speed 0) would never reach its end, so a silent stop frees it at once.
    if ((looping || step == 0) ? silent_stop : (pos >> 14) >= n) {
        done.store(true, std::memory_order_release);
        return;
    }

    const int ampq = master_gain_q(amp);
    gain_ramp left(static_cast<int>((1 - prev_pan) * prev_volume * unity),
                   static_cast<int>((1 - pan) * volume * unity));
    gain_ramp right(static_cast<int>(prev_pan * prev_volume * unity),
                    static_cast<int>(pan * volume * unity));
    // Frames below this index need neither a loop wrap nor the partner's wrap to frame 0.
    const int64_t limit = looping ? std::min(loop_end, n - 1) : n - 1;
    bool ended = false;
    while (k < frames) {
        const int run = filter_flag ? 0 : event_free_frames(pos, step, limit, frames - k);
        if (run > 0) {
            if (ampq <= 2 * unity)
                mix_run<int32_t>(data, n, pos, step, ampq, left, right, out + 2 * k, run);
            else
                mix_run<int64_t>(data, n, pos, step, ampq, left, right, out + 2 * k, run);
            k += run;
            continue;
        }
        pos += step;
        int64_t ip = pos >> 14;
        const int64_t frac = pos & frac_mask;
        const int64_t next = ip + 1 < n ? ip + 1 : 0;
        if (looping) {
            if (ip >= loop_end) {
                ip = (ip - loop_start) % (loop_end - loop_start) + loop_start;
                pos = (ip << 14) | frac;
            }
        } else if (ip >= n) {
            ended = true;
            break;
        }
        int64_t s = (int64_t{data[ip]} * (unity - frac) + int64_t{data[next]} * frac) >> 14;
        s = (s * ampq) >> 13;
        if (filter_flag) {
            s = std::clamp<int64_t>((int64_t{c0} * s + int64_t{c1} * y1 + int64_t{c2} * y2) >> 11,
                                    -32768, 32767);
            y2 = y1;
            y1 = static_cast<int>(s);
        }
        const int64_t gl = left.step(), gr = right.step();
        out[2 * k] = clamp16(out[2 * k] + ((s * gl) >> 14));
        out[2 * k + 1] = clamp16(out[2 * k + 1] + ((s * gr) >> 14));
        ++k;
    }
    position = static_cast<double>(pos >> 14) + static_cast<double>(pos & frac_mask) / unity;
    prev_volume = volume;
    prev_pan = pan;
    if (ended) done.store(true, std::memory_order_release);
}
