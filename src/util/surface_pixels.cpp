#include "util/surface_pixels.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace {

bool is_grey_ramp(const SDL_Palette* palette) {
    if (palette->ncolors != 256) return false;
    for (int i = 0; i < 256; ++i) {
        const SDL_Color& c = palette->colors[i];
        if (c.r != i || c.g != i || c.b != i) return false;
    }
    return true;
}

// The pixel value at x of a row, for 1 to 4 bytes a pixel (SDL stores them in host order).
template <int bytes>
uint32_t pixel_at(const unsigned char* row, int x) {
    const unsigned char* p = row + x * bytes;
    if constexpr (bytes == 1) {
        return p[0];
    } else if constexpr (bytes == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (bytes == 3) {
        return SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                               : p[2] | p[1] << 8 | p[0] << 16;
    } else {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// SDL counts a channel's loss as 8 less its mask's bits: a mask wider than a byte (a damaged
// bitfields header may give one) wraps it past 8, and such a channel keeps its top 8 bits.
Uint8 channel(uint32_t value, Uint32 mask, Uint8 shift, Uint8 loss) {
    const uint32_t bits = (value & mask) >> (shift & 31);
    if (loss > 8) return static_cast<Uint8>(bits >> ((256 - loss) & 31));
    return static_cast<Uint8>(bits << loss);
}

// Where a channel's byte lies within a pixel in memory, or -1 when the mask is not one
// whole byte of it.
int byte_of(Uint32 mask, int bytes) {
    for (int k = 0; k < bytes; ++k)
        if (mask == Uint32(0xFF) << (8 * k))
            return SDL_BYTEORDER == SDL_LIL_ENDIAN ? k : bytes - 1 - k;
    return -1;
}

// The surface's rows already hold the packed layout: they are copied as they are.
bool rows_are_packed_layout(const SDL_PixelFormat* f, int out_depth) {
    const int b = f->BytesPerPixel;
    if (f->palette || f->BitsPerPixel != out_depth || (b != 3 && b != 4)) return false;
    return byte_of(f->Rmask, b) == 0 && byte_of(f->Gmask, b) == 1 && byte_of(f->Bmask, b) == 2 &&
           (b == 3 || byte_of(f->Amask, b) == 3);
}

// Rows already in the packed layout are copied as they are: in one piece when the surface
// has no padding (no pass that zero-fills first: a 4096 x 4096 picture is 64 MB).
void copy_rows(const SDL_Surface* s, pixel_rows& out) {
    const size_t row = static_cast<size_t>(out.w) * out.bytes_per_pixel();
    const unsigned char* pixels = static_cast<const unsigned char*>(s->pixels);
    if (static_cast<size_t>(s->pitch) == row) {
        out.bytes.assign(pixels, pixels + row * s->h);
        return;
    }
    out.bytes.resize(row * s->h);
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&out.bytes[y * row], pixels + static_cast<size_t>(y) * s->pitch, row);
}

// Every pixel through its value: the palette (unused entries black) or the channel masks.
template <int bytes>
void convert_rows(const SDL_Surface* s, bool keyed, pixel_rows& out) {
    const SDL_PixelFormat* f = s->format;
    std::array<SDL_Color, 256> palette{};
    if (f->palette)
        for (int i = 0; i < f->palette->ncolors && i < 256; ++i) palette[i] = f->palette->colors[i];
    const int out_bytes = out.bytes_per_pixel();
    for (int y = 0; y < s->h; ++y) {
        const unsigned char* from =
            static_cast<const unsigned char*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        unsigned char* to = &out.bytes[static_cast<size_t>(y) * s->w * out_bytes];
        for (int x = 0; x < s->w; ++x, to += out_bytes) {
            const uint32_t value = pixel_at<bytes>(from, x);
            if (out_bytes == 1) {
                to[0] = static_cast<unsigned char>(value);
                continue;
            }
            if (f->palette) {
                const SDL_Color& c = palette[value & 0xFF];
                to[0] = c.r;
                to[1] = c.g;
                to[2] = c.b;
            } else {
                to[0] = channel(value, f->Rmask, f->Rshift, f->Rloss);
                to[1] = channel(value, f->Gmask, f->Gshift, f->Gloss);
                to[2] = channel(value, f->Bmask, f->Bshift, f->Bloss);
            }
            if (out_bytes == 4) {
                const Uint8 alpha =
                    f->Amask && !f->palette ? channel(value, f->Amask, f->Ashift, f->Aloss) : 255;
                to[3] = keyed && value == f->colorkey ? 0 : alpha;
            }
        }
    }
}

// The depth of the packed layout a surface becomes: grey pictures stay alpha maps, a
// palette gives colours, a colour key adds alpha; 15- and 16-bit pictures keep their depth
// and are not read.
int packed_depth(const SDL_Surface* s, bool keyed) {
    const SDL_PixelFormat* f = s->format;
    if (f->BitsPerPixel == 8) {
        if (!f->palette || is_grey_ramp(f->palette)) return 8;
        return keyed ? 32 : 24;
    }
    if (keyed) return 32;
    return f->BitsPerPixel;
}

}  // namespace

bool surface_is_readable(const SDL_Surface* s, std::string& problem) {
    const SDL_PixelFormat* f = s->format;
    if (!f) {
        problem = "the decoded picture has no pixel format";
        return false;
    }
    const int bits = f->BitsPerPixel, bytes = f->BytesPerPixel;
    const bool known = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
    if (s->w <= 0 || s->h <= 0) return true;  // nothing to read; the builders refuse it
    const long long row = static_cast<long long>(s->w) * bytes;
    if (!known || bytes != (bits + 7) / 8 || s->pitch < row || !s->pixels) {
        problem = "the decoded picture's description is damaged (" + std::to_string(bits) +
                  " bits but " + std::to_string(bytes) + " bytes a pixel, rows of " +
                  std::to_string(s->pitch) + " bytes for " + std::to_string(s->w) +
                  " pixels); it is not read";
        return false;
    }
    return true;
}

bool read_surface(SDL_Surface* s, pixel_rows& out, std::string& problem) {
    if (!surface_is_readable(s, problem)) return false;
    const bool keyed = (s->flags & SDL_SRCCOLORKEY) != 0;
    pixel_rows made;
    made.w = s->w;
    made.h = s->h;
    made.depth = packed_depth(s, keyed);
    if (made.has_pixels() && s->w > 0 && s->h > 0) {
        if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
        if (!keyed && rows_are_packed_layout(s->format, made.depth)) {
            copy_rows(s, made);
        } else {
            made.bytes.resize(static_cast<size_t>(s->w) * s->h * made.bytes_per_pixel());
            switch (s->format->BytesPerPixel) {
                case 1:
                    convert_rows<1>(s, keyed, made);
                    break;
                case 2:
                    convert_rows<2>(s, keyed, made);
                    break;
                case 3:
                    convert_rows<3>(s, keyed, made);
                    break;
                default:
                    convert_rows<4>(s, keyed, made);
                    break;
            }
        }
        if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    }
    out = std::move(made);
    return true;
}
