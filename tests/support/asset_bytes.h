// Builds small PNG and WAV files in memory for tests, so no binary fixtures are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asset_bytes {

// A non-interlaced 8-bit PNG: colour type 0 (grey, 1 byte a pixel), 2 (RGB, 3) or 6
// (RGBA, 4); pixels row after row, w * h * bytes per pixel.
std::string png(int w, int h, int colour_type, const std::vector<uint8_t>& pixels);
// A WAV file, data given as the raw sample bytes: PCM (format tag 1) with bits 8 or 16, or
// IEEE float (tag 3) with bits 32.
std::string wav(int channels, int rate, int bits, const std::string& data, int format_tag = 1);
// A little-endian 32-bit word, as RIFF headers hold their lengths.
std::string le32(uint32_t value);
// Little-endian 16-bit sample bytes.
std::string s16(const std::vector<int16_t>& values);

}  // namespace asset_bytes
