#include "support/asset_bytes.h"

#include <zlib.h>

namespace asset_bytes {

namespace {

std::string be32(uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
    return out;
}

std::string chunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return be32(static_cast<uint32_t>(data.size())) + body + be32(static_cast<uint32_t>(crc));
}

}  // namespace

std::string png(int w, int h, int colour_type, const std::vector<uint8_t>& pixels) {
    int bpp = colour_type == 0 ? 1 : colour_type == 2 ? 3 : 4;
    std::string raw;
    for (int y = 0; y < h; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char*>(pixels.data()) + size_t(y) * w * bpp,
                   size_t(w) * bpp);
    }
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size,
             reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    std::string header = be32(w) + be32(h) + char(8) + char(colour_type) + '\0' + '\0' + '\0';
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) +
           chunk("IEND", "");
}

std::string wav(int channels, int rate, int bits, const std::string& data, int format_tag) {
    int align = channels * bits / 8;
    std::string fmt = le(format_tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) +
                      le(align, 2) + le(bits, 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" +
                       le(static_cast<uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

std::string le32(uint32_t value) {
    return le(value, 4);
}

std::string s16(const std::vector<int16_t>& values) {
    std::string out;
    for (int16_t v : values) out += le(static_cast<uint16_t>(v), 2);
    return out;
}

}  // namespace asset_bytes
