/*
 * Runs a test inside a temporary working folder with a fresh loader, restores both on destruction,
 * and writes single-colour PNG and constant-valued WAV files into that folder.
 */
#include "support/asset_folder.h"

#include <vector>

#include "support/asset_bytes.h"
#include "util/loader.h"

asset_folder::asset_folder() : old_working_folder(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path());
    loader = new loader_t;
    loader->init(true);
    // Resolved against the temporary folder, because the working folder changed just before.
    loader->add_glob("data.glob");
}

asset_folder::~asset_folder() {
    delete loader;
    loader = nullptr;
    std::filesystem::current_path(old_working_folder);
}

void asset_folder::write_png(const std::string& name, int w, int h, uint8_t r, uint8_t g, uint8_t b,
                             uint8_t a) {
    std::vector<uint8_t> pixels;
    // Appends one r, g, b, a quadruple per pixel, so w = 2 and h = 3 give 6 pixels and 24 bytes.
    for (int k = 0; k < w * h; ++k) pixels.insert(pixels.end(), {r, g, b, a});
    write(name, asset_bytes::png(w, h, 6, pixels));
}

void asset_folder::write_wav(const std::string& name, int frames, int16_t value) {
    write(name,
          asset_bytes::wav(1, 44100, 16, asset_bytes::s16(std::vector<int16_t>(frames, value))));
}
