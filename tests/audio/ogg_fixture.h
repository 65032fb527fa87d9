// Sound files made for the audio tests and benchmarks: WAVs written here, Ogg Vorbis files
// encoded from them by oggenc (vorbis-tools), and a plain reference decode through libvorbisfile.
#pragma once

#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Writes interleaved 16-bit PCM as a WAV file.
inline void write_wav(const std::string& path, const std::vector<int16_t>& pcm, int channels,
                      int rate) {
    auto put32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<char*>(&v), 2); };
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
    out.write("RIFF", 4);
    put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<uint16_t>(channels));
    put32(out, static_cast<uint32_t>(rate));
    put32(out, static_cast<uint32_t>(rate * channels * 2));
    put16(out, static_cast<uint16_t>(channels * 2));
    put16(out, 16);
    out.write("data", 4);
    put32(out, bytes);
    out.write(reinterpret_cast<const char*>(pcm.data()), bytes);
}

// Writes `frames` frames of a tone that changes pitch over time (so that different parts
// of the song differ) as a WAV, then encodes it to ogg_path. True on success.
inline bool make_ogg(const std::string& ogg_path, int frames, int channels = 2, int rate = 44100) {
    const std::string wav_path = ogg_path + ".wav";
    std::vector<int16_t> pcm(static_cast<size_t>(frames) * channels);
    double phase = 0;
    for (int f = 0; f < frames; ++f) {
        phase += 2 * M_PI * (220.0 + 660.0 * f / frames) / rate;
        for (int c = 0; c < channels; ++c)
            pcm[static_cast<size_t>(f) * channels + c] =
                static_cast<int16_t>(12000 * std::sin(phase + c));
    }
    write_wav(wav_path, pcm, channels, rate);
    const std::string command = "oggenc -Q -o '" + ogg_path + "' '" + wav_path + "'";
    return std::system(command.c_str()) == 0;
}

// Decodes `frames` stereo frames of a file the way a looping player should deliver them:
// from the start to loop_end, then from loop_start to loop_end again and again.
inline std::vector<short> reference_decode(const std::string& ogg_path, int frames, int loop_start,
                                           int loop_end) {
    std::vector<short> out(static_cast<size_t>(frames) * 2);
    OggVorbis_File vf;
    if (ov_fopen(ogg_path.c_str(), &vf) != 0) return {};
    int written = 0, pos = 0, section = 0;
    while (written < frames) {
        const int want = std::min(frames - written, loop_end - pos);
        int bytes = 0;
        char* dst = reinterpret_cast<char*>(out.data() + 2 * written);
        while (bytes < want * 4) {
            const long got = ov_read(&vf, dst + bytes, want * 4 - bytes, 0, 2, 1, &section);
            if (got <= 0) break;
            bytes += static_cast<int>(got);
        }
        written += bytes / 4;
        pos += bytes / 4;
        if (pos >= loop_end || bytes != want * 4) {
            pos = loop_start;
            ov_pcm_seek(&vf, loop_start);
        }
    }
    ov_clear(&vf);
    return out;
}
