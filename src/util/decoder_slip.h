// What the picture decoders describe wrongly in the surfaces they make of files that real
// tools write, and the mend of each. The slip is told from the file's own header before
// decoding; the mend runs on the decoded surface before anything reads it, so images,
// textures and the window icon all see the mended picture. Main thread only.
#pragma once

#include <string>

#include "SDL.h"

enum class decoder_slip {
    none,
    // A grey PNG with a transparent grey (tRNS): expanded to grey and alpha, two bytes a
    // pixel, but described with RGB masks of a 16-bit picture.
    grey_alpha_pairs,
    // A CMYK JPEG: its four ink bytes handed over as RGBA; inverted where Adobe's marker says
    // so (Photoshop and ImageMagick write them inverted).
    cmyk,
    inverted_cmyk,
    // A 32-bit BMP without masks: the fourth byte, unused by most writers and left 0, taken
    // as alpha. Real alpha is kept; all zero means none was written.
    unused_fourth_byte,
    // A 32-bit BMP with a 40-byte header and three masks: a fourth (alpha) mask read out of
    // the pixel data that follows them.
    three_masks,
};

// The surface with the slip mended: changed in place, or freed and replaced by a new one.
// Null with the reason in `problem` (the surface freed) when it cannot be read as it should.
// The surface must have passed surface_is_readable.
SDL_Surface* mend_decoder_slip(SDL_Surface* surface, decoder_slip slip, std::string& problem);
