/*
 * Adds one voice into interleaved stereo blocks on the audio thread, while main-thread setters and
 * the mix both take param_mutex, so a block never sees half-changed parameters. Between blocks the
 * play position is kept as a double; within a block it steps as a fixed-point value with 14
 * fraction bits. Stretches with no loop wrap, end or filter go to voice_mix::mix_run, and the
 * frame-by-frame loop handles the rest. The audio thread sets done when the sample ends, the
 * sample is missing or a stopped voice has gone silent; only reset_params clears it.
 */
#include "audio/ridaz_voice.h"

#include <algorithm>
#include <cmath>

#include "audio/ridaz_voice_mix.h"
#include "util/loader.h"
#include "util/log.h"

namespace {

// NaN falls to the lower bound, so a bad parameter silences a voice instead of poisoning it.
double clamp_param(double v, double lo, double hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

}  // namespace

ridaz_voice::ridaz_voice() {
    reset_locked();
}

ridaz_voice::~ridaz_voice() = default;

void ridaz_voice::reset_locked() {
    base_sample.clear();
    position = prev_volume = prev_pan = 0;
    filter = ridaz_voice_filter{};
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
    // Once stopping, later parameter calls cannot lift stop's zero volume back up.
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
        // A voice never made ready would never be mixed, so it could never reach done; it is made
        // ready at zero volume so the next mix can free it.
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
    // A finished voice, or one already lent to a newer owner, is left alone.
    if (owner != generation || is_done()) return;
    stop();
}

void ridaz_voice::set_filter(bool on, double new_cutoff, double new_resonance) {
    if (stopping.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> lock(param_mutex);
    filter.set(on, new_cutoff, new_resonance);
}

void ridaz_voice::mix_stereo_data(short* out, int frames, double amp, double speed) {
    if (is_done() || !out || frames <= 0) return;
    bool missing_sample = false;
    {
        std::lock_guard<std::mutex> lock(param_mutex);
        // An unready voice mixes nothing and keeps its pre-delay for later blocks.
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
    using namespace voice_mix;
    // A delay longer than the block swallows it whole: 300 frames of delay against 256-frame
    // blocks leaves 44, and the next block starts writing at frame 44.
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
    // prev_volume is zero only after a block has already ramped the gain to zero, so a stopped
    // voice is freed one block after stop.
    const bool silent_stop = stopping.load(std::memory_order_relaxed) && prev_volume == 0;
    // A held voice (speed 0) would never reach its end, so a silent stop frees it at once.
    if ((looping || step == 0) ? silent_stop : (pos >> 14) >= n) {
        done.store(true, std::memory_order_release);
        return;
    }

    const int ampq = master_gain_q(amp);
    // Each channel ramps from last block's gain to the new one: volume 1 at pan 0.5 gives 0.5 ×
    // unity on both sides.
    gain_ramp left(static_cast<int>((1 - prev_pan) * prev_volume * unity),
                   static_cast<int>((1 - pan) * volume * unity));
    gain_ramp right(static_cast<int>(prev_pan * prev_volume * unity),
                    static_cast<int>(pan * volume * unity));
    // Frames below this index need neither a loop wrap nor the partner's wrap to frame 0.
    const int64_t limit = looping ? std::min(loop_end, n - 1) : n - 1;
    bool ended = false;
    while (k < frames) {
        // The filter is applied frame by frame, so it sends every frame through the loop below.
        const int run = filter.on ? 0 : event_free_frames(pos, step, limit, frames - k);
        if (run > 0) {
            mix_run(data, n, pos, step, ampq, left, right, out + 2 * k, run);
            k += run;
            continue;
        }
        // The position advances before reading, so each block's first frame is one step past the
        // stored position.
        pos += step;
        int64_t ip = pos >> 14;
        const int64_t frac = pos & frac_mask;
        // At the last frame the partner is frame 0.
        const int64_t next = ip + 1 < n ? ip + 1 : 0;
        if (looping) {
            if (ip >= loop_end) {
                // Wraps by the loop length: with loop 100 to 200, frame 230 becomes 30 % 100 + 100
                // = 130, and the fraction is kept.
                ip = (ip - loop_start) % (loop_end - loop_start) + loop_start;
                pos = (ip << 14) | frac;
            }
        } else if (ip >= n) {
            // The frames left in the block keep whatever the buffer already held.
            ended = true;
            break;
        }
        int64_t s = (int64_t{data[ip]} * (unity - frac) + int64_t{data[next]} * frac) >> 14;
        s = (s * ampq) >> 13;
        if (filter.on) s = filter.apply(s);
        const int64_t gl = left.step(), gr = right.step();
        out[2 * k] = clamp16(out[2 * k] + ((s * gl) >> 14));
        out[2 * k + 1] = clamp16(out[2 * k + 1] + ((s * gr) >> 14));
        ++k;
    }
    // Saved so the next block resumes here; prev_volume and prev_pan become the start of its gain
    // ramp.
    position = static_cast<double>(pos >> 14) + static_cast<double>(pos & frac_mask) / unity;
    prev_volume = volume;
    prev_pan = pan;
    if (ended) done.store(true, std::memory_order_release);
}
