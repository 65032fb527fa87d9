// The commit record of a save: any bytes give either a refusal or a list of absolute paths;
// a list read, written again, reads back the same.
#include <sstream>

#include "harness.h"
#include "util/save_transaction.h"

namespace {

std::string written(const std::vector<std::string>& targets) {
    std::ostringstream out;
    write_save_record(out, targets);
    return out.str();
}

std::vector<std::string> seeds() {
    return {written({"/game/world/meadow/places.dat", "/game/world/gateways.dat"}),
            written({"/home/u/.local/share/Ossaway/2002/savegame1.dat"})};
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> targets;
    if (!read_save_record(in, targets)) return 0;
    fuzz::require(!targets.empty(), "a record read names a file");
    for (const std::string& target : targets)
        fuzz::require(!target.empty() && target.front() == '/', "every path read is absolute");
    std::istringstream again(written(targets));
    std::vector<std::string> reread;
    fuzz::require(read_save_record(again, reread) && reread == targets,
                  "a written record reads back the same");
    return 0;
}
