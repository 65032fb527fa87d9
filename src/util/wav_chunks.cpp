#include "util/wav_chunks.h"

#include <cstdint>
#include <cstring>

#include "util/fileglob.h"
#include "util/sample.h"

namespace {

// The most the file reader gives (a file unpacked from an archive; a loose file stops at
// 20,000,000 bytes), so a file the game can read is never refused here for its size alone.
// Keeps every length sum below 32 bits; how much sound a sample takes is bounded by frames,
// when it is made.
constexpr size_t max_wav_bytes = fileglob::max_uncompressed_size;

uint32_t le32(const unsigned char* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

uint16_t le16(const unsigned char* at) {
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

constexpr uint16_t pcm_tag = 1;
constexpr uint16_t ieee_float_tag = 3;

// SDL 1.2 reads only integer PCM, so 32-bit float samples become 16-bit ones on the way
// (clamped; NaN is silence) and the format chunk says so.
void mark_16_bit_pcm(std::vector<unsigned char>& format) {
    const int channels = le16(format.data() + 2);
    const uint32_t rate = le32(format.data() + 4);
    const auto put16 = [&](size_t at, uint16_t value) {
        format[at] = static_cast<unsigned char>(value);
        format[at + 1] = static_cast<unsigned char>(value >> 8);
    };
    put16(0, pcm_tag);
    const uint32_t byte_rate = rate * static_cast<uint32_t>(channels) * 2;
    for (int i = 0; i < 4; ++i) format[8 + i] = static_cast<unsigned char>(byte_rate >> (8 * i));
    put16(12, static_cast<uint16_t>(channels * 2));
    put16(14, 16);
    format.resize(16);
}

void append_16_bit_from_float(std::vector<unsigned char>& out, const unsigned char* data,
                              uint32_t length) {
    for (size_t at = 0; at + 4 <= length; at += 4) {
        const uint32_t bits = le32(data + at);
        float value;
        std::memcpy(&value, &bits, 4);
        const int16_t s = value >= 1.0f    ? 32767
                          : value <= -1.0f ? -32768
                          : value == value ? static_cast<int16_t>(value * 32767.0f)
                                           : 0;
        out.push_back(static_cast<unsigned char>(s));
        out.push_back(static_cast<unsigned char>(static_cast<uint16_t>(s) >> 8));
    }
}

void put_le32(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_chunk_header(std::vector<unsigned char>& out, const char* id, uint32_t length) {
    out.insert(out.end(), id, id + 4);
    put_le32(out, length);
}

std::string printable_id(const unsigned char* at) {
    std::string id;
    for (int i = 0; i < 4; ++i) id += at[i] >= 32 && at[i] < 127 ? static_cast<char>(at[i]) : '?';
    return id;
}

}  // namespace

bool wav_chunks_rebuild(const std::vector<unsigned char>& file, std::vector<unsigned char>& out,
                        std::string& problem) {
    const size_t size = file.size();
    const unsigned char* bytes = file.data();
    if (size > max_wav_bytes) {
        problem = "file of " + std::to_string(size) + " bytes is too large";
        return false;
    }
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        problem = "not a RIFF WAVE file";
        return false;
    }
    // The RIFF length itself is not trusted either way: writers that stream often leave 0
    // or all ones there, and only the chunks that follow are walked.
    const unsigned char* format = nullptr;
    const unsigned char* data = nullptr;
    uint32_t format_length = 0, data_length = 0;
    size_t at = 12;
    while (size - at >= 8) {
        const uint32_t length = le32(bytes + at + 4);
        const size_t left = size - at - 8;
        if (length > left) {
            problem = "chunk ``" + printable_id(bytes + at) + "'' claims " +
                      std::to_string(length) + " bytes, " + std::to_string(left) + " held";
            return false;
        }
        const unsigned char* body = bytes + at + 8;
        if (!format && std::memcmp(bytes + at, "fmt ", 4) == 0) {
            format = body;
            format_length = length;
        } else if (!data && std::memcmp(bytes + at, "data", 4) == 0) {
            data = body;
            data_length = length;
        }
        // A pad byte follows an odd length; a missing pad at the very end is tolerated.
        at += 8 + size_t(length) + (length % 2);
        if (at > size) at = size;
    }
    if (!format || format_length < 16) {
        problem = "no format chunk";
        return false;
    }
    if (!data) {
        problem = "no data chunk";
        return false;
    }
    // The rebuilt file is the one copy of the sound the walk makes.
    std::vector<unsigned char> format_copy(format, format + format_length);
    const bool from_float = le16(format) == ieee_float_tag && le16(format + 14) == 32;
    if (from_float) mark_16_bit_pcm(format_copy);
    const uint32_t format_out = static_cast<uint32_t>(format_copy.size());
    const uint32_t data_out = from_float ? data_length / 4 * 2 : data_length;
    // A sound the sample would refuse for its frames is refused before the copy, counted as
    // the decoder counts it: 8- or 16-bit PCM, the channels as a byte, whole frames kept by
    // masking the length.
    if (le16(format_copy.data()) == pcm_tag) {
        const unsigned bits = le16(format_copy.data() + 14);
        const size_t frame =
            size_t(static_cast<uint8_t>(le16(format_copy.data() + 2))) * (bits / 8);
        if ((bits == 8 || bits == 16) && frame > 0) {
            const size_t frames = (data_out & ~(frame - 1)) / frame;
            problem = sample_frames_refusal(frames, static_cast<int>(le32(format_copy.data() + 4)));
            if (!problem.empty()) return false;
        }
    }
    const uint32_t padded_format = format_out + format_out % 2;
    const uint32_t padded_data = data_out + data_out % 2;
    std::vector<unsigned char> rebuilt;
    rebuilt.reserve(20 + padded_format + 8 + padded_data);
    rebuilt.insert(rebuilt.end(), {'R', 'I', 'F', 'F'});
    put_le32(rebuilt, 4 + 8 + padded_format + 8 + padded_data);
    rebuilt.insert(rebuilt.end(), {'W', 'A', 'V', 'E'});
    put_chunk_header(rebuilt, "fmt ", format_out);
    rebuilt.insert(rebuilt.end(), format_copy.begin(), format_copy.end());
    if (format_out % 2) rebuilt.push_back(0);
    put_chunk_header(rebuilt, "data", data_out);
    if (from_float)
        append_16_bit_from_float(rebuilt, data, data_length);
    else
        rebuilt.insert(rebuilt.end(), data, data + data_length);
    if (data_out % 2) rebuilt.push_back(0);
    out.swap(rebuilt);
    return true;
}
