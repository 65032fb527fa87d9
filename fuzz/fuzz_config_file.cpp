// Configuration files: whatever is read is written again, and reading that file back
// and writing it once more gives the same bytes.
#include "harness.h"
#include "util/configfile.h"

namespace {

std::vector<std::string> seeds() {
    configfile config;
    config.set_string("screen_res", "800x600");
    config.set_int("cur_saveslot", 2);
    config.set_double("music_volume", 0.75);
    config.set_string("empty", "");
    config.write("seed.txt");
    return {fuzz::read_file("seed.txt"), "a=1\nb=2\n", "no equals sign\n=value\n"};
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::scratch_file("input.txt");
    const std::string first = fuzz::scratch_file("first.txt");
    const std::string second = fuzz::scratch_file("second.txt");
    fuzz::write_file(input, data, size);
    configfile config;
    config.read(input);
    config.write(first);
    configfile again;
    again.read(first);
    again.write(second);
    fuzz::require(fuzz::read_file(first) == fuzz::read_file(second),
                  "a written configuration reads back equal");
    return 0;
}
