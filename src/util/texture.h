// The program's OpenGL 2-D texture: GL name, size, pre-downscaling size and one opacity
// bit per pixel. Main thread only, inside the GL context; the GL name is deleted by the
// destructor, so the last handle must go while the context exists.
#pragma once

#include "util/ref.h"
#include "util/surface_pixels.h"
#include "util/tracer.h"
#include "util/vecco.h"

#include <cstdint>
#include <vector>

class texture {
  public:
    TRACER_STRUCT(texture);
    int32_t gl_name = -1;
    vecco<double, 3> size;
    vecco<double, 3> orig_size;
    std::vector<bool> mask;  // bit y * w + x is true where pixel (x, y) is opaque
    // Every texel's alpha is full, so texturing with it never lowers a fragment's alpha.
    bool fully_opaque = false;
    int32_t w = 0;
    int32_t h = 0;

    texture() = default;
    texture(const texture&) = delete;
    texture& operator=(const texture&) = delete;
    virtual ~texture();

    void set_params(int wrap_s, int wrap_t, int mag_filter, int min_filter);
    void set_generate_mipmap(bool) {}
    void set_orig_size_in_pixels(int width, int height);
    bool check_mask(int x, int y) const;
    // An empty w x h texture of the given format for the GL to fill (shadow map, screen copy).
    void init_blank(int width, int height, int format);
};

// Uploads 8-bit (alpha), 24- or 32-bit pixels; nearest picks nearest-pixel filtering,
// otherwise linear with mipmaps. An empty handle (after a report) for any other depth or an
// empty picture.
ref<texture> texture_create(const pixel_rows& pixels, bool nearest);
