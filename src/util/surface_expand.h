// Turns what the picture decoder hands over for palette pictures and one-colour
// transparency into plain colour surfaces before images and textures are built from
// them: a palette index is not an alpha value, and a colour key is transparency.
// Grey pictures (an 8-bit surface whose palette is the identity grey ramp) stay as they
// are: 8-bit surfaces are alpha maps to the texture builder.
#pragma once

#include "SDL.h"

// The surface to build from: the source itself when it needs nothing, otherwise a new
// 24-bit RGB surface (palette, no colour key) or 32-bit RGBA surface (a colour key gives
// alpha 0, everything else alpha 255), bytes in memory order R, G, B(, A); the source is
// then freed. When the new surface cannot be made the source is returned unchanged.
SDL_Surface* surface_expand(SDL_Surface* source);
