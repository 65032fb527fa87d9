// A sound effect as mono signed 16-bit PCM at the mixing rate of 44100 Hz, played by the
// mixer's voices. Never changes after sample_create, so the audio thread reads `data`
// without a lock while a voice holds the handle.
#pragma once

#include "util/ref.h"
#include "util/tracer.h"

#include "SDL_audio.h"

#include <cstdint>
#include <string>
#include <vector>

struct sample {
    TRACER_STRUCT(sample);
    double base_rate = 1.0;
    bool loop_flag = false;
    int32_t loop_start = 0;
    int32_t loop_end = 0;
    std::vector<int16_t> data;

    void set_base_freq(double a, double b) { base_rate = b * 44100 / a; }
};

// The mixing format every sample is held in.
constexpr int sample_rate = 44100;
// Source rates a sample may come in; anything else is refused rather than guessed at.
constexpr int min_source_rate = 4000;
constexpr int max_source_rate = 384000;
// A sample holds at most this many values (95 s, 8 MB); longer audio is refused before it
// is converted, since the conversion buffers and the resampling time grow with it.
constexpr size_t max_sample_values = size_t(1) << 22;
// And it is resampled from at most this many frames (44 s at 48,000 Hz, 5.5 s at 384,000; a sound
// at 44,100 Hz is not resampled): resampling costs about 0.15 us a source frame whatever the rates,
// so a file of many frames at a high rate costs seconds though it gives few values (20,000,000
// frames at 384,000 Hz took 2.7 s), and the copies a conversion makes cost as much again.
constexpr size_t max_resampled_frames = size_t(1) << 21;

// The reason a sound of that many frames at that rate is refused, or "" when it is not:
// more frames than a sample is resampled from. The chunk walk asks it before any copy.
std::string sample_frames_refusal(size_t frames, int rate);

// A sample from decoded audio bytes described by spec. Audio that is not already signed
// 16-bit mono 44100 Hz has its format and channels converted by SDL and its rate by
// libsamplerate, so a second of sound is 44100 values whatever its rate. Audio that
// cannot be converted gives an empty handle after a report, never bytes played as noise.
ref<sample> sample_create(const SDL_AudioSpec& spec, unsigned length, const unsigned char* bytes);
