#include "audio/ridaz_voice_mix.h"

#include <immintrin.h>
#include <type_traits>

namespace voice_mix {

namespace {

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
void mix_run_as(const int16_t* data, int64_t n, int64_t& pos, int64_t step, int ampq,
                gain_ramp& left, gain_ramp& right, short* out, int count) {
    const int ramp = std::min(count, std::max(left.frames_left(), right.frames_left()));
    mix_span<W, true>(data, pos, step, ampq, left, right, out, ramp);
    if constexpr (std::is_same_v<W, int32_t>)
        mix_steady32(data, n, pos, step, ampq, left.value, right.value, out + 2 * ramp,
                     count - ramp);
    else
        mix_span<W, false>(data, pos, step, ampq, left, right, out + 2 * ramp, count - ramp);
}

}  // namespace

void mix_run(const int16_t* data, int64_t length, int64_t& pos, int64_t step, int ampq,
             gain_ramp& left, gain_ramp& right, short* out, int count) {
    // Products fit in 32 bits up to a master gain of 2.
    if (ampq <= 2 * unity)
        mix_run_as<int32_t>(data, length, pos, step, ampq, left, right, out, count);
    else
        mix_run_as<int64_t>(data, length, pos, step, ampq, left, right, out, count);
}

}  // namespace voice_mix
