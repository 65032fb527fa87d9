#include "util/image.h"

#include "util/log.h"

#include "SDL.h"

vecco<float, 4> image::get_pixel(vecco<int, 2> xy) const {
    int x = xy[0], y = xy[1];
    if (x < 0 || y < 0 || x >= w || y >= h) return vecco<float, 4>(1, 1, 1, 1);
    return pixels[static_cast<size_t>(y) * w + x];
}

ref<image> image_create(SDL_Surface* surface) {
    int depth = surface->format->BitsPerPixel;
    if (depth != 24 && depth != 32) {
        log_report('*', "image load fatal: unsupported BPP ", depth);
        return ref<image>();
    }
    if (surface->w <= 0 || surface->h <= 0) {
        log_report('*', "image load fatal: empty image ", surface->w, "x", surface->h);
        return ref<image>();
    }
    ref<image> img = mkref(new image);
    img->w = surface->w;
    img->h = surface->h;
    img->pixels.resize(static_cast<size_t>(img->w) * img->h);
    int bpp = depth / 8;
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Row by row through the pitch: SDL pads 24-bit rows to a multiple of 4 bytes.
    for (int y = 0; y < img->h; ++y) {
        const unsigned char* row = static_cast<const unsigned char*>(surface->pixels) +
                                   static_cast<size_t>(y) * surface->pitch;
        for (int x = 0; x < img->w; ++x) {
            const unsigned char* p = row + x * bpp;
            img->pixels[static_cast<size_t>(y) * img->w + x] = vecco<float, 4>(
                p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, bpp == 4 ? p[3] / 255.0f : 1.0f);
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return img;
}
