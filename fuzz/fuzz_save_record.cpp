// The commit record of a save: any bytes give either a refusal or a list of absolute paths;
// a list read, written again, reads back the same. Each path read is then checked as start-up
// checks it, taken inside the scratch folder (which holds a world/ and a per-user folder with
// saved files, their parts, a link part and a link to a folder elsewhere), so that seeds
// reach every verdict: an entry is taken only for a file the engine saves in those folders.
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "harness.h"
#include "shell/save_places.h"
#include "util/save_transaction.h"

namespace {

std::string written(const std::vector<std::string>& targets) {
    std::ostringstream out;
    write_save_record(out, targets);
    return out.str();
}

std::vector<std::string> seeds() {
    return {written({"/world/meadow/places.dat", "/world/gateways.dat"}),
            written({"/user/savegame1.dat"}),
            written({"/user/../outside/savegame1.dat", "/world/link/places.dat",
                     "/world/meadow/ground.altimap", "/world/meadow/notes.txt", "/etc/passwd",
                     "/world/gone/places.dat", "/world/meadow/table_versions/2.dat"})};
}

const save_places& places() {
    static const save_places found = [] {
        const std::string& root = fuzz::scratch_folder();
        for (const char* folder : {"world/meadow/table_versions", "user", "outside"})
            std::filesystem::create_directories(fuzz::scratch_file(folder));
        for (const char* name : {"world/meadow/places.dat", "world/gateways.dat",
                                 "user/savegame1.dat", "outside/savegame1.dat"}) {
            fuzz::write_file(fuzz::scratch_file(name), "old");
            fuzz::write_file(fuzz::scratch_file(std::string(name) + ".part"), "new");
        }
        fuzz::write_file(fuzz::scratch_file("world/meadow/table_versions/2.dat.part"), "new");
        symlink((root + "/outside").c_str(), fuzz::scratch_file("world/link").c_str());
        symlink((root + "/outside/savegame1.dat").c_str(),
                fuzz::scratch_file("world/meadow/ground.altimap.part").c_str());
        return find_save_places(root + "/user/");
    }();
    return found;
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
    for (const std::string& target : targets) {
        const record_entry entry = check_record_entry(places(), fuzz::scratch_folder() + target);
        if (entry.what == record_entry::drop) continue;
        fuzz::require(is_saved_file(places(), entry.target),
                      "an entry is taken only for a file the engine saves in the game's folders");
        fuzz::require(entry.target.find("/outside/") == std::string::npos,
                      "no entry is taken outside the game's folders");
    }
    return 0;
}
