// A picture kept in main memory as RGBA float colours, for code that looks colours up
// (sky and daylight ramps, water, colour swatches) rather than drawing them. Never changes
// after image_create; main thread only.
#pragma once

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

#include <cstdint>
#include <vector>

struct SDL_Surface;

struct image {
    TRACER_STRUCT(image);
    int32_t w = 0;
    int32_t h = 0;
    std::vector<vecco<float, 4>> pixels;  // entry y * w + x is pixel (x, y)

    // Opaque white outside the picture, so ramps read past their edge give white.
    vecco<float, 4> get_pixel(vecco<int, 2> xy) const;
};

// Copies a 24- or 32-bit surface (bytes in memory order R, G, B[, A]); an empty handle
// after a report for other depths or an empty picture.
ref<image> image_create(SDL_Surface* surface);
