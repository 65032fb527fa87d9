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
// Resampling costs about the same for each frame it reads and each it writes (upsampling pays
// per value made, downsampling per frame read), so a sound at another rate than 44,100 Hz is
// bounded by frames in plus frames out: every sound of 8,000 to 96,000 Hz that a sample may hold
// (95 s at 96,000 Hz is 13,324,761) fits, and at 384,000 Hz 31 s do. A sound at 44,100 Hz is
// not resampled.
constexpr size_t max_resampling_work = 13500000;
// Up to this much work the medium sinc filter is used: every sound that was taken when at most
// 2,097,152 frames were resampled (95 s at 22,050 Hz is the costliest) keeps its values. Beyond
// it the fastest sinc filter (2.5 times faster, still 97 dB of signal to noise) keeps the
// conversion within about a second.
constexpr size_t max_medium_quality_work = 6291456;

// Frames read plus values written when a sound of that many frames is resampled from that rate
// to the mixing rate (0 at the mixing rate, where nothing is resampled).
size_t resampling_work(size_t frames, int rate);

// The reason a sound of that many frames at that rate is refused, or "" when it is not:
// more resampling work than a sample may take. The chunk walk asks it before any copy.
std::string sample_frames_refusal(size_t frames, int rate);

// A sample from decoded audio bytes described by spec. Audio that is not already signed
// 16-bit mono 44100 Hz has its format and channels converted by SDL and its rate by
// libsamplerate, so a second of sound is 44100 values whatever its rate. Audio that
// cannot be converted gives an empty handle after a report, never bytes played as noise.
ref<sample> sample_create(const SDL_AudioSpec& spec, unsigned length, const unsigned char* bytes);
