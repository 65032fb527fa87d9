// The commit record of a save: any bytes give either a refusal or an absolute working folder
// (or none, in the older form) and a list of absolute paths; a record read, written again,
// reads back the same. Each path read is then checked as start-up
// checks it, taken inside the scratch folder (which holds a world/ and a per-user folder with
// saved files, their parts, a link part and a link to a folder elsewhere), so that seeds
// reach every verdict: an entry is taken only for a file the engine saves in those folders.
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "harness.h"
#include "shell/save_places.h"
#include "util/save_record.h"

namespace {

std::string written(const save_record& record) {
    std::ostringstream out;
    write_save_record(out, record);
    return out.str();
}

std::vector<std::string> seeds() {
    // A record with no folder is written in the older form.
    return {written({"/game", {"/world/meadow/places.dat", "/world/gateways.dat"}}),
            written({"/other/game", {"/user/savegame1.dat"}}),
            written({"", {"/user/savegame1.dat"}}),
            written({"/game",
                     {"/user/../outside/savegame1.dat", "/world/link/places.dat",
                      "/world/meadow/ground.altimap", "/world/meadow/notes.txt", "/etc/passwd",
                      "/world/gone/places.dat", "/world/meadow/table_versions/2.dat"}})};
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
    save_record record;
    if (!read_save_record(in, record)) return 0;
    const std::vector<std::string>& targets = record.targets;
    fuzz::require(!targets.empty(), "a record read names a file");
    for (const std::string& target : targets)
        fuzz::require(!target.empty() && target.front() == '/', "every path read is absolute");
    fuzz::require(record.folder.empty() || record.folder.front() == '/',
                  "a folder read is absolute");
    // Written again, in the form it was read in, it reads back the same.
    std::istringstream again(written(record));
    save_record reread;
    fuzz::require(read_save_record(again, reread) && reread.folder == record.folder &&
                      reread.targets == targets,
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
