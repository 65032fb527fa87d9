/*
 * Repairs a decoded surface for the slip found earlier. mend_decoder_slip returns the surface
 * untouched when there is no slip, no pixels, or not the pixel size the slip leaves, though CMYK
 * in another layout is freed and refused. Otherwise it locks the surface, runs the helper for that
 * slip, unlocks, and frees the original if a replacement was built. Helpers address rows by pitch
 * and write through the surface's format, so byte order does not matter.
 */
#include "util/decoder_slip.h"

#include <cstdint>
#include <cstring>

namespace {

unsigned char* row_of(SDL_Surface* s, int y) {
    return static_cast<unsigned char*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
}

void put_pixel32(unsigned char* at, const SDL_PixelFormat* f, Uint8 r, Uint8 g, Uint8 b, Uint8 a) {
    const Uint32 value = SDL_MapRGBA(const_cast<SDL_PixelFormat*>(f), r, g, b, a);
    std::memcpy(at, &value, 4);
}

// A new RGBA surface whose bytes are R, G, B, A in memory, filled from the grey and alpha pairs.
SDL_Surface* from_grey_alpha_pairs(SDL_Surface* s, std::string& problem) {
    // These masks put R, G, B, A at byte offsets 0 to 3 on either byte order.
    const bool little = SDL_BYTEORDER == SDL_LIL_ENDIAN;
    SDL_Surface* out =
        SDL_CreateRGBSurface(SDL_SWSURFACE, s->w, s->h, 32, little ? 0x000000FF : 0xFF000000,
                             little ? 0x0000FF00 : 0x00FF0000, little ? 0x00FF0000 : 0x0000FF00,
                             little ? 0xFF000000 : 0x000000FF);
    if (!out) {
        problem = SDL_GetError();
        return nullptr;
    }
    for (int y = 0; y < s->h; ++y) {
        const unsigned char* from = row_of(s, y);
        unsigned char* to = row_of(out, y);
        // Two source bytes, grey then alpha, become four: grey 80 with alpha 200 gives R=G=B=80,
        // A=200.
        for (int x = 0; x < s->w; ++x, from += 2, to += 4)
            put_pixel32(to, out->format, from[0], from[0], from[0], from[1]);
    }
    return out;
}

// Ink to light, by the usual naive rule: each colour is what its ink and the black leave.
void cmyk_to_rgb(SDL_Surface* s, bool inverted) {
    for (int y = 0; y < s->h; ++y) {
        unsigned char* p = row_of(s, y);
        for (int x = 0; x < s->w; ++x, p += 4) {
            const int k = inverted ? p[3] : 255 - p[3];
            const auto light = [&](unsigned char ink) {
                // Each channel is its light scaled by k over 255, rounded: ink 128 with no black
                // gives (127*255+127)/255 = 127.
                return static_cast<Uint8>(((inverted ? ink : 255 - ink) * k + 127) / 255);
            };
            // Alpha is set to 255 because the fourth byte held black ink.
            put_pixel32(p, s->format, light(p[0]), light(p[1]), light(p[2]), 255);
        }
    }
}

bool alpha_all_zero(SDL_Surface* s) {
    const Uint32 mask = s->format->Amask;
    for (int y = 0; y < s->h; ++y) {
        const unsigned char* p = row_of(s, y);
        for (int x = 0; x < s->w; ++x, p += 4) {
            Uint32 value;
            std::memcpy(&value, p, 4);
            if (value & mask) return false;
        }
    }
    return true;
}

// The surface is described without alpha, so every reader takes it as opaque.
void drop_alpha(SDL_Surface* s) {
    // An Aloss of 8 means no alpha bits remain; SDL_SetAlpha with flags 0 turns off alpha blending
    // for the surface.
    s->format->Amask = 0;
    s->format->Ashift = 0;
    s->format->Aloss = 8;
    SDL_SetAlpha(s, 0, SDL_ALPHA_OPAQUE);
}

}  // namespace

SDL_Surface* mend_decoder_slip(SDL_Surface* s, decoder_slip slip, std::string& problem) {
    if (slip == decoder_slip::none || s->w <= 0 || s->h <= 0) return s;
    const int bytes = s->format->BytesPerPixel;
    // Another decoder may get the picture right: only the layout the slip leaves is mended.
    const int slipped_bytes = slip == decoder_slip::grey_alpha_pairs ? 2 : 4;
    if (bytes != slipped_bytes || s->format->palette) {
        // CMYK inks are wrong as colours whatever the layout, so only they fail; other slips keep
        // the surface as decoded.
        if (slip != decoder_slip::cmyk && slip != decoder_slip::inverted_cmyk) return s;
        problem = "the JPEG's colours are CMYK inks, which the decoder gave as " +
                  std::to_string(bytes) + " bytes a pixel; it is not read";
        SDL_FreeSurface(s);
        return nullptr;
    }
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    SDL_Surface* mended = s;
    switch (slip) {
        case decoder_slip::grey_alpha_pairs:
            mended = from_grey_alpha_pairs(s, problem);
            break;
        case decoder_slip::cmyk:
        case decoder_slip::inverted_cmyk:
            cmyk_to_rgb(s, slip == decoder_slip::inverted_cmyk);
            break;
        case decoder_slip::unused_fourth_byte:
            // All-zero fourth bytes would draw fully transparent, so alpha is dropped; a single
            // non-zero one keeps it.
            if (alpha_all_zero(s)) drop_alpha(s);
            break;
        case decoder_slip::three_masks:
            drop_alpha(s);
            break;
        case decoder_slip::none:
            break;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    // After a grey-alpha conversion, whether it succeeded or gave null, the original is no longer
    // returned and is freed.
    if (mended != s) SDL_FreeSurface(s);
    return mended;
}
