/*
 * Converts a palette or colour-keyed SDL surface into a new 24- or 32-bit software surface, then
 * frees the source. Each pixel's raw value is read and SDL is asked for its colour. Surfaces that
 * need no change come back as they are. is_grey_ramp decides which 8-bit palette surfaces stay,
 * and pixel_at reads a raw value at any byte width.
 */
#include "util/surface_expand.h"

#include <cstdint>
#include <cstring>

namespace {

// Only a 256-entry palette whose entry i is (i, i, i) counts.
bool is_grey_ramp(const SDL_Palette* palette) {
    if (palette->ncolors != 256) return false;
    for (int i = 0; i < 256; ++i) {
        const SDL_Color& c = palette->colors[i];
        if (c.r != i || c.g != i || c.b != i) return false;
    }
    return true;
}

// The pixel value at x of a row, for 1 to 4 bytes a pixel (SDL stores them in host order).
uint32_t pixel_at(const unsigned char* row, int x, int bytes) {
    const unsigned char* p = row + x * bytes;
    switch (bytes) {
        case 1:
            return p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3:
            // Three-byte pixels are assembled by hand, since there is no 3-byte integer to copy
            // into.
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                                   : p[2] | p[1] << 8 | p[0] << 16;
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

}  // namespace

SDL_Surface* surface_expand(SDL_Surface* source) {
    const SDL_PixelFormat* format = source->format;
    const bool keyed = (source->flags & SDL_SRCCOLORKEY) != 0;
    const bool palette = format->BitsPerPixel == 8 && format->palette;
    // A palette surface is kept only when it is a grey ramp; any other surface is kept only when
    // it has no colour key.
    if (palette ? is_grey_ramp(format->palette) : !keyed) return source;
    if (source->w <= 0 || source->h <= 0) return source;
    const int out_bytes = keyed ? 4 : 3;
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    // The masks are picked per byte order so that the bytes lie R, G, B(, A) in memory on either
    // kind of host.
    SDL_Surface* out = keyed
                           ? SDL_CreateRGBSurface(
                                 SDL_SWSURFACE, source->w, source->h, 32,
                                 little ? 0x000000FF : 0xFF000000, little ? 0x0000FF00 : 0x00FF0000,
                                 little ? 0x00FF0000 : 0x0000FF00, little ? 0xFF000000 : 0x000000FF)
                           : SDL_CreateRGBSurface(SDL_SWSURFACE, source->w, source->h, 24,
                                                  little ? 0x0000FF : 0xFF0000, 0x00FF00,
                                                  little ? 0xFF0000 : 0x0000FF, 0);
    if (!out) return source;
    if (SDL_MUSTLOCK(source)) SDL_LockSurface(source);
    for (int y = 0; y < source->h; ++y) {
        const unsigned char* from =
            static_cast<const unsigned char*>(source->pixels) + size_t(y) * source->pitch;
        unsigned char* to = static_cast<unsigned char*>(out->pixels) + size_t(y) * out->pitch;
        for (int x = 0; x < source->w; ++x) {
            const uint32_t value = pixel_at(from, x, format->BytesPerPixel);
            Uint8 r = 0, g = 0, b = 0, a = 255;
            SDL_GetRGBA(value, const_cast<SDL_PixelFormat*>(format), &r, &g, &b, &a);
            unsigned char* p = to + x * out_bytes;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            // The key is matched against the raw pixel value, not against the looked-up colour.
            if (keyed) p[3] = value == format->colorkey ? 0 : a;
        }
    }
    if (SDL_MUSTLOCK(source)) SDL_UnlockSurface(source);
    SDL_FreeSurface(source);
    return out;
}
