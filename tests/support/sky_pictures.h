// Small stand-ins for the sky's pictures, made in the test: a one-row colour ramp and a
// black star texture, so a sky draws a known colour. The star texture needs the GL context.
#pragma once

#include <initializer_list>

#include "util/image.h"
#include "util/ref.h"
#include "util/texture.h"
#include "util/vecco.h"

// One pixel per column, in order, each channel (0 to 1) rounded to the nearest of 256 steps.
ref<image> sky_ramp(std::initializer_list<vecco<float, 4>> columns);
// A 4 x 4 texture whose every byte is 0: black, fully transparent.
ref<texture> sky_black_stars();
// A 4 x 4 white puff picture, linearly filtered, whose alpha rises from the left edge to the
// right and from the bottom row up, so every corner's texture coordinate shows in a picture.
ref<texture> sky_soft_puff();
