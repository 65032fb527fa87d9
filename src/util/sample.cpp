#include "util/sample.h"

#include "util/log.h"

#include "SDL.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>

namespace {

ref<sample> sample_from_s16le(size_t length, const unsigned char* bytes) {
    ref<sample> s = mkref(new sample);
    s->data.resize(length / 2);
    for (size_t i = 0; i < s->data.size(); ++i)
        s->data[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return s;
}

void report_unconvertible(const SDL_AudioSpec& spec) {
    log_report('*', "sample create fatal: can't convert audio (format ", spec.format, ", channels ",
               int(spec.channels), ", rate ", spec.freq, ") to 16-bit mono at 44100 Hz");
}

// SDL's own rate change is right only for ratios that are powers of two and overflows
// its filter table for extreme ones, so the rate goes through libsamplerate.
ref<sample> resampled(const std::vector<int16_t>& mono, int rate) {
    const double ratio = double(sample_rate) / rate;
    std::vector<float> in(mono.size());
    src_short_to_float_array(mono.data(), in.data(), static_cast<int>(mono.size()));
    std::vector<float> out(static_cast<size_t>(std::ceil(mono.size() * ratio)) + 16);
    SRC_DATA job{};
    job.data_in = in.data();
    job.input_frames = static_cast<long>(in.size());
    job.data_out = out.data();
    job.output_frames = static_cast<long>(out.size());
    job.src_ratio = ratio;
    const int error = src_simple(&job, SRC_SINC_MEDIUM_QUALITY, 1);
    if (error != 0) {
        log_report('*', "sample create fatal: resampling failed: ", src_strerror(error));
        return ref<sample>();
    }
    ref<sample> s = mkref(new sample);
    s->data.resize(static_cast<size_t>(job.output_frames_gen));
    src_float_to_short_array(out.data(), s->data.data(), static_cast<int>(s->data.size()));
    return s;
}

}  // namespace

ref<sample> sample_create(const SDL_AudioSpec& spec, unsigned length, const unsigned char* bytes) {
    const size_t frame_bytes = size_t((spec.format & 0xff) / 8) * spec.channels;
    if (frame_bytes > 0 && spec.freq > 0 &&
        double(length / frame_bytes) * sample_rate / spec.freq > double(max_sample_values)) {
        log_report('*', "sample create fatal: ", length / frame_bytes, " frames at ", spec.freq,
                   " Hz last longer than the ", max_sample_values / sample_rate,
                   " s a sample may hold");
        return ref<sample>();
    }
    if (spec.format == AUDIO_S16LSB && spec.channels == 1 && spec.freq == sample_rate)
        return sample_from_s16le(length, bytes);
    SDL_AudioCVT cvt;
    if (spec.channels < 1 || spec.freq < min_source_rate || spec.freq > max_source_rate ||
        SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16LSB, 1, spec.freq) <
            0) {
        report_unconvertible(spec);
        return ref<sample>();
    }
    ref<sample> mono;
    if (!cvt.needed) {
        mono = sample_from_s16le(length, bytes);
    } else {
        // The converter works in place and may need len_mult times the input's room.
        std::vector<unsigned char> buffer(static_cast<size_t>(length) * cvt.len_mult + 16);
        std::memcpy(buffer.data(), bytes, length);
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            log_report('*', "sample create fatal: audio conversion failed: ", SDL_GetError());
            return ref<sample>();
        }
        mono = sample_from_s16le(static_cast<size_t>(cvt.len_cvt), buffer.data());
    }
    if (spec.freq == sample_rate || mono->data.empty()) return mono;
    return resampled(mono->data, spec.freq);
}
