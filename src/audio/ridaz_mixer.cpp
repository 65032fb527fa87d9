/*
 * A fixed pool of voices that the main thread hands out and the audio thread mixes, with init_flag
 * as the gate every method reads first. init fills the pool and then raises the flag with release
 * order, so a thread that sees it raised also sees the whole pool; stop lowers it after stopping
 * the busy voices, and only then may init rebuild. play takes a finished voice through
 * allocate_voice, sets it up and marks it ready last. update keeps a latency counter, taken modulo
 * base_latency, that each allocated voice gets as its pre-delay.
 */
#include "audio/ridaz_mixer.h"

#include <algorithm>
#include <cstdint>

#include "util/log.h"
#include "util/to_int.h"

ridaz_mixer* mixer = nullptr;

void ridaz_mixer::init(int count) {
    // The audio thread walks the pool without a lock, so the pool may only be rebuilt while
    // nothing mixes it.
    if (init_flag.load(std::memory_order_acquire)) {
        log_report('!', "ridaz mixer init warning: mixer already initialized");
        return;
    }
    voices.clear();
    // Each voice's id is its index in the pool, which get_voice relies on.
    for (int i = 0; i < count; ++i) {
        voices.push_back(mkref(new ridaz_voice));
        voices.back()->id = i;
    }
    init_flag.store(true, std::memory_order_release);
}

ref<ridaz_voice> ridaz_mixer::allocate_voice() {
    if (!init_flag.load(std::memory_order_acquire)) return {};
    for (const ref<ridaz_voice>& voice : voices) {
        if (!voice || !voice->is_done()) continue;
        voice->set_pre_delay(latency_counter);
        voice->reset_params();
        voice->next_generation();
        return voice;
    }
    return {};
}

namespace {

template <class Source>
ref<ridaz_voice> start_voice(ridaz_mixer& mixer, const Source& source, double rate, double volume,
                             double pan) {
    ref<ridaz_voice> voice = mixer.allocate_voice();
    if (!voice) return voice;
    voice->init(source);
    voice->set_params(rate, volume, pan);
    voice->ready();
    return voice;
}

}  // namespace

ref<ridaz_voice> ridaz_mixer::play(const ref<sample>& base, double rate, double volume,
                                   double pan) {
    return start_voice(*this, base, rate, volume, pan);
}

ref<ridaz_voice> ridaz_mixer::play(const std::string& name, double rate, double volume,
                                   double pan) {
    return start_voice(*this, name, rate, volume, pan);
}

ref<ridaz_voice> ridaz_mixer::get_voice(int id) {
    if (!init_flag.load(std::memory_order_acquire)) return {};
    // An id outside 0 to count-1 is logged and gives an empty handle.
    if (id < 0 || id >= static_cast<int>(voices.size())) {
        log_report('*', "ridaz mixer get voice fatal: ID ", id, " out of range");
        return {};
    }
    return voices[id];
}

void ridaz_mixer::mix_stereo_data(short* buffer, int frames) {
    if (!init_flag.load(std::memory_order_acquire)) return;
    // The factors are read once per block: a global rate of 0.5 at a sample rate of 44100 gives a
    // speed of 22050.
    const double amp = global_amp.load(std::memory_order_relaxed);
    const double speed =
        global_rate.load(std::memory_order_relaxed) * sample_rate.load(std::memory_order_relaxed);
    for (const ref<ridaz_voice>& entry : voices) {
        ridaz_voice* voice = entry.get();
        if (!voice) {
            log_report('!', "ridaz mixer mix stereo data warning: null voice detected");
            continue;
        }
        if (!voice->is_done()) voice->mix_stereo_data(buffer, frames, amp, speed);
    }
}

void ridaz_mixer::update(double dt, double rate) {
    if (!init_flag.load(std::memory_order_acquire)) return;
    // A rate or time that is not a positive finite number moves the counter by nothing.
    const int advance = to_int_clamped(dt * rate, 0);
    std::lock_guard<std::mutex> lock(param_mutex);
    // The sum is formed in 64 bits, so a huge advance cannot overflow before the modulo: counter
    // 900, advance 705 and base latency 1024 give 1605 % 1024 = 581.
    latency_counter =
        static_cast<int>((static_cast<int64_t>(advance) + latency_counter) % base_latency);
}

void ridaz_mixer::set_base_latency(int frames) {
    // The counter is taken modulo this value, so it must stay positive.
    base_latency = std::max(frames, 1);
}

int ridaz_mixer::count_voices_used() {
    if (!init_flag.load(std::memory_order_acquire)) return 0;
    int used = 0;
    for (const ref<ridaz_voice>& voice : voices) {
        if (!voice) {
            log_report('!', "ridaz mixer mix stereo data warning: null voice detected");
            continue;
        }
        if (!voice->is_done()) ++used;
    }
    return used;
}

void ridaz_mixer::stop() {
    if (!init_flag.load(std::memory_order_acquire)) return;
    for (const ref<ridaz_voice>& voice : voices) {
        if (!voice) {
            log_report('!', "ridaz mixer stop warning: null voice detected");
            continue;
        }
        if (!voice->is_done()) voice->stop();
    }
    // Lowered after the voices stop, so allocate_voice and play return empty handles until init
    // runs again.
    init_flag.store(false, std::memory_order_release);
}
