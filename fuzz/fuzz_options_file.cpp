// The options file: loading clamps every value to its range, so saving what was loaded
// and loading it again must give the same file.
#include "harness.h"
#include "shell/globals.h"
#include "shell/options.h"

namespace {

std::vector<std::string> seeds() {
    user_folder = fuzz::scratch_folder() + "/";
    options_struct defaults;
    defaults.save();
    std::vector<std::string> made = {fuzz::read_file(options_path())};
    options_struct changed;
    changed.screen_res = "1024x768";
    changed.fullscreen_flag = true;
    changed.music_volume = 0.25;
    changed.texture_downscaler_power = 3;
    changed.keyboard_layout_type = "azerty";
    changed.save();
    made.push_back(fuzz::read_file(options_path()));
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    user_folder = fuzz::scratch_folder() + "/";
    fuzz::write_file(options_path(), data, size);
    options_struct loaded;
    loaded.load();
    loaded.save();
    const std::string first = fuzz::read_file(options_path());
    options_struct again;
    again.load();
    again.save();
    fuzz::require(fuzz::read_file(options_path()) == first, "saved options load back equal");
    return 0;
}
