// Pictures through the loader as the sky, the daylight ramps and colour swatches read
// them: the declared size checked against its bound, decoding (PNG, JPEG, BMP, GIF) and the
// conversion to floating-point colours.
#include "harness.h"
#include "support/asset_bytes.h"
#include "util/loader.h"
#include "util/picture_decode.h"

namespace {

std::vector<std::string> seeds() {
    using asset_bytes::png;
    const std::vector<uint8_t> rgb(4 * 4 * 3, 200);
    return {png(2, 2, 2, {255, 0, 51, 0, 255, 0, 0, 0, 255, 9, 9, 9}),
            png(1, 3, 6, {0, 0, 0, 128, 10, 20, 30, 255, 1, 2, 3, 4}),
            png(3, 1, 0, {0, 128, 255}),
            asset_bytes::jpeg(4, 4, rgb),
            asset_bytes::bmp(4, -4, rgb),
            asset_bytes::gif(3, 2)};
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loader_t& l = fuzz::loose_file_loader();
    fuzz::write_file(fuzz::scratch_file("input.png"), data, size);
    if (ref<image> picture = l.load_image("input.png")) {
        fuzz::require(picture->pixels.size() == size_t(picture->w) * size_t(picture->h),
                      "an image holds w x h colours");
        fuzz::require(picture->pixels.size() <=
                          size_t(small_picture_pixels + max_picture_pixels_per_byte * size),
                      "a picture holds no more pixels than its bytes allow");
        picture->get_pixel(vecco<int, 2>(picture->w - 1, picture->h - 1));
    }
    l.clearcache();
    return 0;
}
