// The audio subsystem owns the mixer and its voices, the music player, and the soundables
// that place sounds in the world; it knows nothing of the world, the script or the shell,
// which hand it a listener state and their settings. In a frame, the world's update moves
// the soundables once per game-time step; after drawing, the frame updates the music, the
// soundable groups and the mixer's factors, while the audio thread mixes the device's
// blocks on its own. Process-wide state it may read: the loader (samples and music files),
// the mixer, the music player and the soundable groups it defines itself; the audio thread
// touches only the mixer, its voices and the music player, under their locks.
//
// The software mixer for sound effects: a fixed pool of voices that the main thread borrows
// one at a time and the audio thread adds into each device buffer. The pool never changes
// while the mixer runs, so the audio thread walks it without a lock (each voice locks itself)
// and never copies a handle. The three factors are atomics read once per block.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "audio/ridaz_voice.h"
#include "util/ref.h"

class ridaz_mixer {
  public:
    ridaz_mixer() = default;
    virtual ~ridaz_mixer() = default;
    ridaz_mixer(const ridaz_mixer&) = delete;
    ridaz_mixer& operator=(const ridaz_mixer&) = delete;

    // Builds `count` voices numbered 0 to count-1. Call before the audio device runs (or
    // after `stop`); a second init of a running mixer is refused.
    void init(int count);
    // The lowest-numbered finished voice, set up as allocated (not done, not ready) and
    // moved to a new generation; an empty handle when none is free or the mixer is not running.
    ref<ridaz_voice> allocate_voice();
    // Starts a sample on a newly allocated voice with rate, volume and pan (made ready last,
    // so the audio thread never mixes a half-prepared voice); empty when no voice is free.
    // The name form loads through the voice, which logs a missing sample and plays silence.
    ref<ridaz_voice> play(const ref<sample>& base, double rate, double volume, double pan);
    ref<ridaz_voice> play(const std::string& name, double rate, double volume, double pan);
    ref<ridaz_voice> get_voice(int id);
    // Audio thread: adds every ready, unfinished voice into `frames` stereo frames.
    void mix_stereo_data(short* buffer, int frames);
    // Main thread, once per frame: moves the latency counter on by dt x rate frames.
    void update(double dt, double rate);
    void set_global_amp(double amp) { global_amp.store(amp, std::memory_order_relaxed); }
    void set_global_rate(double rate) { global_rate.store(rate, std::memory_order_relaxed); }
    void set_sample_rate(double rate) { sample_rate.store(rate, std::memory_order_relaxed); }
    void set_base_latency(int frames);
    int count_voices_used();
    // Shut-down, with the device paused: stops every busy voice and leaves the running state.
    void stop();

  private:
    std::vector<ref<ridaz_voice>> voices;
    std::atomic<double> global_amp{1.0};
    std::atomic<double> global_rate{1.0};
    std::atomic<double> sample_rate{1.0};
    std::mutex param_mutex;
    int base_latency = 1;
    int latency_counter = 0;
    std::atomic<bool> init_flag{false};
};

// The game's one mixer: made by the audio set-up, never deleted; read by the audio callback.
extern ridaz_mixer* mixer;
