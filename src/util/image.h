// A picture kept in main memory, for code that looks colours up (sky and daylight ramps,
// water, colour swatches) rather than drawing them. Its 8-bit channels stay as they were
// decoded, a quarter of the memory of float colours, and become floats only when a pixel
// is read. Never changes after image_create; main thread only.
#pragma once

#include "util/ref.h"
#include "util/surface_pixels.h"
#include "util/tracer.h"
#include "util/vecco.h"

#include <cstdint>

struct image {
    TRACER_STRUCT(image);
    int32_t w = 0;
    int32_t h = 0;
    pixel_rows pixels;  // 24 (R, G, B) or 32 (R, G, B, A) bits, w x h

    // The colour of pixel (x, y), channels from 0 to 1 (alpha 1 for a 24-bit picture);
    // opaque white outside the picture, so ramps read past their edge give white.
    vecco<float, 4> get_pixel(vecco<int, 2> xy) const;
};

// An image holding the pixels (taken over, not copied); an empty handle after a report for
// depths other than 24 and 32 bits (grey alpha maps among them) or an empty picture.
ref<image> image_create(pixel_rows&& pixels);
