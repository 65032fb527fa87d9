// The one reader of decoded SDL surfaces. A damaged file can make the decoder describe a
// surface larger than the memory it holds (a BMP's bit count of 11,544 became 24 bits per
// pixel but 163 bytes per pixel, and a row pitch that wrapped to 0 over a 1-byte buffer),
// so no code reads a surface's pixels except through here: the description is checked
// first, then every pixel is read by the surface's own format and pitch into one packed
// layout that images, textures and the downscaler share. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "SDL.h"

// A picture row after row, w * depth / 8 bytes a row, no padding:
//   depth 8: one byte a pixel, an alpha map (grey pictures, whose palette is the identity
//            grey ramp: 8-bit pictures have always been alpha maps to textures);
//   depth 24: R, G, B;  depth 32: R, G, B, A.
// Any other depth is that of a surface no builder takes (15 or 16 bits); its bytes stay
// empty, so the builders refuse it by its depth.
struct pixel_rows {
    int w = 0;
    int h = 0;
    int depth = 0;
    std::vector<unsigned char> bytes;

    bool has_pixels() const { return depth == 8 || depth == 24 || depth == 32; }
    int bytes_per_pixel() const { return depth / 8; }
    // The first byte of pixel (x, y); x and y must lie inside the picture.
    const unsigned char* at(int x, int y) const {
        return bytes.data() + (static_cast<size_t>(y) * w + x) * bytes_per_pixel();
    }
};

// True when the surface's description can be read without leaving its memory: a known
// depth whose byte count matches it, rows at least as long as their pixels, pixels present.
// False with the reason otherwise.
bool surface_is_readable(const SDL_Surface* surface, std::string& problem);

// Reads the surface into `out`: palette pictures through their palette (24 bits, or 32
// with alpha 0 for the colour key), one-colour transparency as alpha 0, 24-bit pictures as
// R, G, B and 32-bit ones as R, G, B, A whatever their channel order in memory. False with
// the reason (and `out` unchanged) when the surface is not readable. The surface is only read.
bool read_surface(SDL_Surface* surface, pixel_rows& out, std::string& problem);
