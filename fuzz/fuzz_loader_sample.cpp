// Sound files through the loader as the game preloads them: chunk walk, decoding, format
// and channel conversion and resampling.
#include "harness.h"
#include "support/asset_bytes.h"
#include "util/loader.h"

#include <cmath>

namespace {

std::string tone(int frames, int channels) {
    std::vector<int16_t> values;
    for (int i = 0; i < frames * channels; ++i)
        values.push_back(static_cast<int16_t>(8000 * std::sin(i * 0.1)));
    return asset_bytes::s16(values);
}

std::vector<std::string> seeds() {
    using asset_bytes::wav;
    const float floats[] = {0.0f, 0.5f, -0.5f, 1.0f};
    return {
        wav(1, 44100, 16, tone(64, 1)), wav(2, 22050, 16, tone(32, 2)),
        wav(1, 8000, 8, std::string(40, '\x80')),
        wav(1, 48000, 32, std::string(reinterpret_cast<const char*>(floats), sizeof floats), 3)};
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    loader_t& l = fuzz::loose_file_loader();
    fuzz::write_file(fuzz::scratch_file("input.wav"), data, size);
    ref<sample> s = l.load_sample("input.wav");
    // Rates are accepted from 4 kHz and the densest format holds two values a byte: never
    // more than 23 values for each input byte.
    if (s) fuzz::require(s->data.size() <= 23 * size + 16, "a sample's length is bounded");
    l.clearcache();
    return 0;
}
