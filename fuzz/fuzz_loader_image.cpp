// Pictures through every step the loader takes them: the declared size checked against its
// bound, decoding (PNG, JPEG, BMP, GIF), the decoded surface read into packed pixels, then
// as an image (the sky, the daylight ramps and colour swatches) and as a texture at every
// texture option: both filters, the downscaler at every power that still changes a picture
// (up to 8,192 a side; every larger power gives 32 x 32) and at the largest the options
// file gives, and a name in an exempt folder, which is never resized. Textures need a GL
// context: the target runs under a display (tools/run-fuzz.sh).
#include <GL/glew.h>

#include "harness.h"
#include "support/asset_bytes.h"
#include "util/loader.h"
#include "util/picture_decode.h"

#include "SDL.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::vector<std::string> seeds() {
    using asset_bytes::png;
    const std::vector<uint8_t> rgb(4 * 4 * 3, 200);
    std::vector<std::string> made = {
        png(2, 2, 2, {255, 0, 51, 0, 255, 0, 0, 0, 255, 9, 9, 9}),
        png(1, 3, 6, {0, 0, 0, 128, 10, 20, 30, 255, 1, 2, 3, 4}), png(3, 1, 0, {0, 128, 255}),
        asset_bytes::png_palette(4, 2, 4, {255, 0, 0, 0, 0, 255}, {0}, {0, 1, 1, 0, 1, 0, 0, 1}),
        asset_bytes::png_rgb_keyed(2, 1, {1, 2, 3, 4, 5, 6}, 4, 5, 6), asset_bytes::jpeg(4, 4, rgb),
        asset_bytes::bmp(4, -4, rgb), asset_bytes::gif(3, 2),
        // The pictures whose decoded surface is described wrongly and mended.
        asset_bytes::png_grey_keyed(2, 2, {180, 0, 180, 180}, 0),
        asset_bytes::jpeg_cmyk(2, 2, std::vector<uint8_t>(2 * 2 * 4, 100)),
        asset_bytes::bmp32(2, 2, std::vector<uint8_t>(2 * 2 * 4, 0), false),
        asset_bytes::bmp32(2, 2, std::vector<uint8_t>(2 * 2 * 4, 9), true),
        asset_bytes::bmp32_masks(1, 1, {0x34, 0x12, 0xCD, 0xAB}, {0xFFFF0000, 0xFF00, 0xFF})};
    for (const std::string& damaged : asset_bytes::damaged_bmps()) made.push_back(damaged);
    made.push_back(asset_bytes::png_looping());
    return made;
}

}  // namespace

// The display and GL libraries keep what they allocate for the window until exit, which
// the leak checker would report on every run; the engine's own allocations stay checked, and
// so do the surfaces SDL decodes for it (only SDL's start-up and window are passed over).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libX11.so\nleak:libxcb\nleak:libGLX\nleak:libGL.so\nleak:libgallium\n"
           "leak:libLLVM\nleak:swrast_dri\nleak:libglapi\nleak:SDL_InitSubSystem\n"
           "leak:SDL_SetVideoMode\n";
}

namespace {

void open_gl_context() {
    static const bool opened = [] {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) < 0 || !SDL_SetVideoMode(32, 32, 32, SDL_OPENGL) ||
            glewInit() != GLEW_OK) {
            std::fprintf(stderr, "fuzz_loader_image: no GL context (%s); run under a display\n",
                         SDL_GetError());
            std::exit(2);
        }
        return true;
    }();
    (void)opened;
}

// The texture of the input at one downscaler and filter, checked against the size the
// downscaler gives; the size it was decoded at, or an empty handle when it is refused.
vecco<double, 3> load_checked_texture(loader_t& l, const char* name, int divisor, bool nearest) {
    l.set_texture_downscaler(divisor);
    ref<texture> t = l.load_texture(name, nearest);
    l.clearcache();
    if (!t) return vecco<double, 3>(0, 0, 0);
    fuzz::require(t->mask.size() == size_t(t->w) * size_t(t->h), "a texture's mask is w x h");
    const int w = int(t->orig_size[0]), h = int(t->orig_size[1]);
    const bool exempt = name[0] == 'u';
    fuzz::require(t->w == (exempt ? w : std::max(w / divisor, 32)) &&
                      t->h == (exempt ? h : std::max(h / divisor, 32)),
                  "a texture has the downscaled size");
    return t->orig_size;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    open_gl_context();
    loader_t& l = fuzz::loose_file_loader();
    static const bool made_exempt_folder =
        std::filesystem::create_directories(fuzz::scratch_file("ui"));
    (void)made_exempt_folder;
    fuzz::write_file(fuzz::scratch_file("input.png"), data, size);
    fuzz::write_file(fuzz::scratch_file("ui/input.png"), data, size);
    if (ref<image> picture = l.load_image("input.png")) {
        const pixel_rows& p = picture->pixels;
        fuzz::require(p.w == picture->w && p.h == picture->h &&
                          p.bytes.size() == size_t(p.w) * size_t(p.h) * size_t(p.bytes_per_pixel()),
                      "an image holds w x h pixels");
        fuzz::require(size_t(p.w) * size_t(p.h) <=
                          size_t(small_picture_pixels + max_picture_pixels_per_byte * size),
                      "a picture holds no more pixels than its bytes allow");
        picture->get_pixel(vecco<int, 2>(picture->w - 1, picture->h - 1));
    }
    l.clearcache();
    for (bool nearest : {false, true}) {
        load_checked_texture(l, "ui/input.png", 1, nearest);
        const vecco<double, 3> side = load_checked_texture(l, "input.png", 1, nearest);
        // Every power of the downscaler until both sides reach 32, after which all give
        // 32 x 32, and the largest power the options give.
        for (int divisor = 2; divisor / 2 < std::max(side[0], side[1]) / 32; divisor *= 2)
            load_checked_texture(l, "input.png", divisor, nearest);
        load_checked_texture(l, "input.png", 1 << 30, nearest);
    }
    return 0;
}
