/*
 * Reads single pixels as float channels, and builds images from decoded rows after rejecting
 * unsupported depths and empty sizes.
 */
#include "util/image.h"

#include "util/log.h"

vecco<float, 4> image::get_pixel(vecco<int, 2> xy) const {
    int x = xy[0], y = xy[1];
    if (x < 0 || y < 0 || x >= w || y >= h) return vecco<float, 4>(1, 1, 1, 1);
    const unsigned char* p = pixels.at(x, y);
    // Each byte maps 0..255 onto 0..1, so 128 gives about 0.502; a 24-bit picture has no fourth
    // byte, so its alpha is 1.
    return vecco<float, 4>(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f,
                           pixels.depth == 32 ? p[3] / 255.0f : 1.0f);
}

ref<image> image_create(pixel_rows&& pixels) {
    if (pixels.depth != 24 && pixels.depth != 32) {
        log_report('*', "image load fatal: unsupported BPP ", pixels.depth);
        return ref<image>();
    }
    if (pixels.w <= 0 || pixels.h <= 0) {
        log_report('*', "image load fatal: empty image ", pixels.w, "x", pixels.h);
        return ref<image>();
    }
    ref<image> img = mkref(new image);
    img->w = pixels.w;
    img->h = pixels.h;
    img->pixels = std::move(pixels);
    return img;
}
