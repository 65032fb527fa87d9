#include "util/sample.h"

#include "util/log.h"

#include "SDL.h"

#include <cstdlib>
#include <cstring>

namespace {

ref<sample> sample_from_s16le(unsigned length, const unsigned char* bytes) {
    ref<sample> s = mkref(new sample);
    s->data.resize(length / 2);
    for (size_t i = 0; i < s->data.size(); ++i)
        s->data[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return s;
}

}  // namespace

ref<sample> sample_create(const SDL_AudioSpec& spec, unsigned length, const unsigned char* bytes) {
    if (spec.format == AUDIO_S16LSB && spec.channels == 1 && spec.freq == sample_rate)
        return sample_from_s16le(length, bytes);
    SDL_AudioCVT cvt;
    if (spec.channels < 1 || spec.freq <= 0 ||
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, 1,
                          sample_rate) < 0) {
        log_report('*', "sample create fatal: can't convert audio (format ", spec.format,
                   ", channels ", int(spec.channels), ", rate ", spec.freq,
                   ") to 16-bit mono at 44100 Hz");
        return ref<sample>();
    }
    if (!cvt.needed) return sample_from_s16le(length, bytes);
    // The converter works in place and may need len_mult times the input's room.
    std::vector<unsigned char> buffer(static_cast<size_t>(length) * cvt.len_mult + 16);
    std::memcpy(buffer.data(), bytes, length);
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (SDL_ConvertAudio(&cvt) < 0) {
        log_report('*', "sample create fatal: audio conversion failed: ", SDL_GetError());
        return ref<sample>();
    }
    return sample_from_s16le(static_cast<unsigned>(cvt.len_cvt), buffer.data());
}
