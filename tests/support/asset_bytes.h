// Builds small PNG and WAV files in memory for tests, so no binary fixtures are kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asset_bytes {

// A non-interlaced 8-bit PNG: colour type 0 (grey, 1 byte a pixel), 2 (RGB, 3) or 6
// (RGBA, 4); pixels row after row, w * h * bytes per pixel.
std::string png(int w, int h, int colour_type, const std::vector<uint8_t>& pixels);
// A palette PNG (colour type 3) of bit depth 8 or 4: one palette index a pixel, the
// palette as RGB triples, and the alphas of its first entries (a tRNS chunk) when given;
// interlaced: stored in Adam7's seven passes.
std::string png_palette(int w, int h, int bit_depth, const std::vector<uint8_t>& palette_rgb,
                        const std::vector<uint8_t>& alphas, const std::vector<uint8_t>& indices,
                        bool interlaced = false);
// An RGB PNG whose one transparent colour (a tRNS chunk) is r, g, b.
std::string png_rgb_keyed(int w, int h, const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g,
                          uint8_t b);
// A WAV file, data given as the raw sample bytes: PCM (format tag 1) with bits 8 or 16, or
// IEEE float (tag 3) with bits 32.
std::string wav(int channels, int rate, int bits, const std::string& data, int format_tag = 1);
// A little-endian 32-bit word, as RIFF headers hold their lengths.
std::string le32(uint32_t value);
// Little-endian 16-bit sample bytes.
std::string s16(const std::vector<int16_t>& values);

}  // namespace asset_bytes
