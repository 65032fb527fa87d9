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
// A PNG whose decoding costs the most its size allows: RGBA of 16 bits a channel (which
// the decoder strips to 8), stored in Adam7's seven passes, every row Paeth-filtered; its
// bytes are zero, so the file stays small.
std::string png_costliest(int w, int h);
// An RGB PNG whose one transparent colour (a tRNS chunk) is r, g, b.
std::string png_rgb_keyed(int w, int h, const std::vector<uint8_t>& pixels, uint8_t r, uint8_t g,
                          uint8_t b);
// A grey PNG (8 bits) whose one transparent grey (a tRNS chunk) is `key`; greys row after row.
std::string png_grey_keyed(int w, int h, const std::vector<uint8_t>& greys, uint8_t key);
// A baseline JPEG of an RGB picture (pixels row after row, 3 bytes each) at quality 90.
std::string jpeg(int w, int h, const std::vector<uint8_t>& rgb);
// A CMYK JPEG with Adobe's marker, 4 bytes a pixel stored as given: Photoshop and ImageMagick
// store each ink inverted (255 - ink).
std::string jpeg_cmyk(int w, int h, const std::vector<uint8_t>& stored_inks);
// An 8 x 8 grey JPEG whose frame header declares w x h pixels instead, as a hostile file may.
std::string jpeg_declaring(int w, int h);
// A 24-bit BMP with a 40-byte header (rows bottom up, padded to 4 bytes), pixels given top
// down as RGB; a negative h stores the rows top down, as the header then says.
std::string bmp(int w, int h, const std::vector<uint8_t>& rgb);
// A 32-bit BMP with a 40-byte header, pixels given top down as B, G, R and the fourth byte:
// without masks (BI_RGB), or with three masks after the header (BI_BITFIELDS, red 0xFF0000,
// green 0xFF00, blue 0xFF) and the pixels right after them.
std::string bmp32(int w, int h, const std::vector<uint8_t>& bgrx, bool three_masks);
// The same with the three masks given (none for BI_RGB): a damaged file may give masks wider
// than a byte.
std::string bmp32_masks(int w, int h, const std::vector<uint8_t>& bgrx,
                        const std::vector<uint32_t>& rgb_masks);
// Two damaged BMPs whose bit count of 11,544 the decoder turns into a surface of 24 bits but
// 163 bytes a pixel, its row pitch wrapped to 0 over a 1-byte buffer: the 44-byte file a
// fuzz run found (2,052 x 4, cut short) and an 82-byte one of 2,052 x 8, whose texture
// downscale (half size, then up to 32 rows) once wrote across the heap.
std::vector<std::string> damaged_bmps();
// A 90-byte damaged PNG a fuzz run found (a 2 x 1 RGB picture whose tRNS chunk claims 23,814
// bytes and whose IEND is misspelt): reading past its end, the PNG decoder met its last chunk
// header again and again and looped for ever.
std::string png_looping();
// A GIF of w x h pixels, all of colour index 0 of a two-colour palette, with a comment
// extension before the image (the image's LZW data is the minimal stream for one pixel
// repeated, so sizes beyond 1 x 1 decode as cut short).
std::string gif(int w, int h);
// A WAV file, data given as the raw sample bytes: PCM (format tag 1) with bits 8 or 16, or
// IEEE float (tag 3) with bits 32.
std::string wav(int channels, int rate, int bits, const std::string& data, int format_tag = 1);
// A little-endian 32-bit word, as RIFF headers hold their lengths.
std::string le32(uint32_t value);
// Little-endian 16-bit sample bytes.
std::string s16(const std::vector<int16_t>& values);

}  // namespace asset_bytes
