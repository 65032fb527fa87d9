// One mixing channel of the software mixer: plays a mono 16-bit sample at a rate, volume
// and pan, adding itself into interleaved stereo blocks. Only mix_stereo_data runs on the
// audio thread; the main thread sets a voice up under param_mutex and then makes it ready.
// Gains ramp toward their targets in every block, so a voice never starts or stops with a click.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "audio/ridaz_voice_filter.h"
#include "util/ref.h"
#include "util/sample.h"

class ridaz_voice {
  public:
    ridaz_voice();
    virtual ~ridaz_voice();
    ridaz_voice(const ridaz_voice&) = delete;
    ridaz_voice& operator=(const ridaz_voice&) = delete;

    // Back to the allocated state: no sample, rate 1, volume 1, pan 0.5, not done, not ready.
    // The pre-delay and the number stay.
    void reset_params(int ignored = 0);
    void init(const ref<sample>& base);
    // Loads the sample through the loader; a name that cannot be loaded leaves the voice as it was.
    void init(const std::string& name);
    // Clamped to rate [0, 16], volume [0, 1], pan [0, 1] (NaN counts as the lower bound);
    // ignored once the voice is stopping.
    void set_params(double new_rate, double new_volume, double new_pan);
    void set_pre_delay(int frames);
    void ready();
    // Ramps the voice to silence; it frees itself once silent (a non-looping sample plays
    // on silently to its end).
    void stop();
    // Stops the voice only while it still belongs to the owner that was handed out
    // generation `owner`: a stale owner cannot stop the voice's next sound.
    void stop(uint32_t owner);
    bool is_done() const { return done.load(std::memory_order_acquire); }
    void set_filter(bool on, double new_cutoff, double new_resonance);

    // Which borrowing of this voice is current; the mixer raises it at each allocation.
    // Main thread only.
    uint32_t get_generation() const { return generation; }
    void next_generation() { ++generation; }

    // Audio thread: adds this voice into `frames` stereo frames of `out`; `amp` is the
    // master gain, `speed` the mixer's speed factor.
    void mix_stereo_data(short* out, int frames, double amp, double speed);

    int id = 0;

  private:
    void reset_locked();
    void mix_locked(const sample& base, short* out, int frames, double amp, double speed);

    double rate = 1.0;
    double volume = 1.0;
    double pan = 0.5;
    ref<sample> base_sample;
    std::mutex param_mutex;
    double position = 0;
    double prev_volume = 0;
    double prev_pan = 0;
    ridaz_voice_filter filter;
    // Set only by the audio thread, cleared only by the main thread through reset_params.
    std::atomic<bool> done{true};
    // Read without the lock by set_params and set_filter.
    std::atomic<bool> stopping{false};
    bool ready_flag = false;
    int pre_delay = 0;
    uint32_t generation = 0;
};
