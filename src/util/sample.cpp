#include "util/sample.h"

#include "util/log.h"

#include "SDL.h"

#include <samplerate.h>

#include <algorithm>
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
// its filter table for extreme ones, so the rate goes through libsamplerate. It takes the
// sound a block at a time, so no whole copy of it is made as floats (eight times the sample's
// bytes at the highest rate; memory taken for the first time costs about as much as the
// resampling). The converter keeps its state between blocks, so the values are those one call
// over the whole sound gives, and like that call it stops when the room it had is full.
ref<sample> resampled(size_t length, const unsigned char* bytes, int rate) {
    const double ratio = double(sample_rate) / rate;
    const size_t frames = length / 2;
    const size_t room = static_cast<size_t>(std::ceil(frames * ratio)) + 16;
    const int filter = resampling_work(frames, rate) <= max_medium_quality_work
                           ? SRC_SINC_MEDIUM_QUALITY
                           : SRC_SINC_FASTEST;
    int error = 0;
    SRC_STATE* state = src_new(filter, 1, &error);
    constexpr size_t block = 8192;
    std::vector<float> in(block);
    std::vector<float> out(static_cast<size_t>(std::ceil(block * ratio)) + 16);
    ref<sample> s = mkref(new sample);
    s->data.reserve(room);
    size_t next = 0, in_at = 0, in_count = 0;
    while (state && error == 0 && s->data.size() < room) {
        if (in_at == in_count && next < frames) {
            in_count = std::min(block, frames - next);
            for (size_t i = 0; i < in_count; ++i, ++next)
                in[i] = float(static_cast<int16_t>(bytes[2 * next] | bytes[2 * next + 1] << 8)) /
                        32768.0f;
            in_at = 0;
        }
        SRC_DATA job{};
        job.data_in = in.data() + in_at;
        job.input_frames = static_cast<long>(in_count - in_at);
        job.data_out = out.data();
        job.output_frames = static_cast<long>(std::min(out.size(), room - s->data.size()));
        job.end_of_input = next == frames;
        job.src_ratio = ratio;
        error = src_process(state, &job);
        if (error != 0) break;
        in_at += static_cast<size_t>(job.input_frames_used);
        const size_t made = s->data.size();
        s->data.resize(made + static_cast<size_t>(job.output_frames_gen));
        src_float_to_short_array(out.data(), s->data.data() + made,
                                 static_cast<int>(job.output_frames_gen));
        if (job.output_frames_gen == 0 && job.input_frames_used == 0) break;
    }
    if (state) src_delete(state);
    if (error != 0) {
        log_report('*', "sample create fatal: resampling failed: ", src_strerror(error));
        return ref<sample>();
    }
    return s;
}

}  // namespace

size_t resampling_work(size_t frames, int rate) {
    if (rate == sample_rate || rate <= 0) return 0;
    return frames + static_cast<size_t>(std::ceil(double(frames) * sample_rate / rate));
}

std::string sample_frames_refusal(size_t frames, int rate) {
    const size_t work = resampling_work(frames, rate);
    if (work <= max_resampling_work) return "";
    return std::to_string(frames) + " frames at " + std::to_string(rate) + " Hz take " +
           std::to_string(work) + " frames of resampling (read and written), more than the " +
           std::to_string(max_resampling_work) + " a sample may take";
}

ref<sample> sample_create(const SDL_AudioSpec& spec, unsigned length, const unsigned char* bytes) {
    const size_t frame_bytes = size_t((spec.format & 0xff) / 8) * spec.channels;
    const size_t frames = frame_bytes > 0 ? length / frame_bytes : 0;
    if (spec.freq > 0 && double(frames) * sample_rate / spec.freq > double(max_sample_values)) {
        log_report('*', "sample create fatal: ", frames, " frames at ", spec.freq,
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
    const std::string refusal = sample_frames_refusal(frames, spec.freq);
    if (!refusal.empty()) {
        log_report('*', "sample create fatal: ", refusal);
        return ref<sample>();
    }
    // The converter works in place and may need len_mult times the input's room.
    std::vector<unsigned char> buffer;
    size_t mono_length = length;
    const unsigned char* mono = bytes;
    if (cvt.needed) {
        buffer.resize(static_cast<size_t>(length) * cvt.len_mult + 16);
        std::memcpy(buffer.data(), bytes, length);
        cvt.buf = buffer.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            log_report('*', "sample create fatal: audio conversion failed: ", SDL_GetError());
            return ref<sample>();
        }
        mono_length = static_cast<size_t>(cvt.len_cvt);
        mono = buffer.data();
    }
    if (spec.freq == sample_rate || mono_length < 2) return sample_from_s16le(mono_length, mono);
    return resampled(mono_length, mono, spec.freq);
}
