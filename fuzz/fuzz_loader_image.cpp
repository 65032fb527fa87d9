// Pictures through the loader as the sky, the daylight ramps and colour swatches read
// them: decoding and the conversion to floating-point colours.
#include "harness.h"
#include "support/asset_bytes.h"
#include "util/loader.h"

namespace {

std::vector<std::string> seeds() {
    using asset_bytes::png;
    return {png(2, 2, 2, {255, 0, 51, 0, 255, 0, 0, 0, 255, 9, 9, 9}),
            png(1, 3, 6, {0, 0, 0, 128, 10, 20, 30, 255, 1, 2, 3, 4}), png(3, 1, 0, {0, 128, 255})};
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loader_t& l = fuzz::loose_file_loader();
    fuzz::write_file(fuzz::scratch_file("input.png"), data, size);
    if (ref<image> picture = l.load_image("input.png")) {
        fuzz::require(picture->pixels.size() == size_t(picture->w) * size_t(picture->h),
                      "an image holds w x h colours");
        picture->get_pixel(vecco<int, 2>(picture->w - 1, picture->h - 1));
    }
    l.clearcache();
    return 0;
}
