// Decodes a picture held in memory only after its header's declared size has passed a
// bound: a file of a few hundred bytes may declare millions of pixels, and the decoders
// allocate and fill whatever the header declares. Only the formats whose size is read here
// (PNG, JPEG, BMP) are decoded, each by its own decoder, so the header that was checked is
// the one that is decoded; a GIF is told by its header and refused. Main thread only (the decoders
// share SDL's error text).
#pragma once

#include <string>
#include <vector>

#include "SDL.h"
#include "util/decoder_slip.h"
#include "util/surface_pixels.h"

// A picture may be this many pixels a side and this many pixels in all (64 MB of RGBA).
constexpr int max_picture_side = 8192;
constexpr long long max_picture_pixels = 4096LL * 4096;
// And this many pixels for each byte of its file beyond a small picture's allowance, so a
// damaged or hostile file costs time in proportion to its own size (flat-colour pictures
// of real data stay far below it).
constexpr long long max_picture_pixels_per_byte = 1024;
constexpr long long small_picture_pixels = 256 * 256;

enum class picture_format { unknown, png, jpeg, bmp, gif };

struct picture_header {
    picture_format format = picture_format::unknown;
    long long width = 0;
    long long height = 0;
    decoder_slip slip = decoder_slip::none;  // what the decoder will describe wrongly
};

// The format, the size that its decoder would make a surface of and the decoder's slip on
// it; false with the reason
// in `problem` when the bytes are no picture of a known format or its header is cut short.
bool read_picture_header(const std::vector<unsigned char>& bytes, picture_header& header,
                         std::string& problem);

// False with the reason when the declared size is empty or beyond the bounds above for a
// file of `file_bytes` bytes.
bool picture_size_allowed(const picture_header& header, size_t file_bytes, std::string& problem);

// The decoded surface with the decoder's slip mended, or null with the reason in `problem`
// (the header's, the bound's, the decoder's, or a surface whose description overstates its
// memory: surface_is_readable).
SDL_Surface* decode_picture(const std::vector<unsigned char>& bytes, std::string& problem);

// The decoded picture read into the packed layout (read_surface); false with the reason.
bool decode_picture_pixels(const std::vector<unsigned char>& bytes, pixel_rows& pixels,
                           std::string& problem);
