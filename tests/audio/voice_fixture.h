// Helpers shared by the audio tests: samples built in memory and blocks of mixed output.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "audio/ridaz_voice.h"
#include "util/ref.h"
#include "util/sample.h"

constexpr int block_frames = 1024;

inline ref<sample> make_sample(std::vector<int16_t> data, bool loop = false, int loop_start = 0,
                               int loop_end = 0) {
    ref<sample> made = mkref(new sample);
    made->data = std::move(data);
    made->loop_flag = loop;
    made->loop_start = loop_start;
    made->loop_end = loop_end;
    return made;
}

inline std::vector<int16_t> generated(int frames, const std::function<int16_t(int)>& value) {
    std::vector<int16_t> data(frames);
    for (int i = 0; i < frames; ++i) data[i] = value(i);
    return data;
}

// A free voice set up and made ready, as a borrower would.
inline ref<ridaz_voice> ready_voice(const ref<sample>& base, double rate = 1, double volume = 1,
                                    double pan = 0.5) {
    ref<ridaz_voice> voice = mkref(new ridaz_voice);
    voice->reset_params();
    voice->init(base);
    voice->set_params(rate, volume, pan);
    voice->ready();
    return voice;
}

// One stereo block mixed into a buffer that starts at `fill`.
inline std::vector<short> mix_block(ridaz_voice& voice, double amp = 1, double speed = 1,
                                    short fill = 0, int frames = block_frames) {
    std::vector<short> out(2 * frames, fill);
    voice.mix_stereo_data(out.data(), frames, amp, speed);
    return out;
}
