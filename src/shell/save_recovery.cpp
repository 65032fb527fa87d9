#include "shell/save_recovery.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/save_places.h"
#include "util/log.h"
#include "util/save_transaction.h"

namespace {

void finish_interrupted_save(const save_places& places) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(save_record_path, error)) return;
    std::ifstream in(save_record_path, std::ios::binary);
    std::vector<std::string> targets;
    const bool readable = read_save_record(in, targets);
    in.close();
    if (!readable) {
        log_report('*', "save transaction fatal: the commit record ``", save_record_path,
                   "'' is damaged; its save is dropped");
        remove_save_record();
        return;
    }
    log_report('-', "save transaction: finishing the save of ", targets.size(),
               " files that an interrupted run committed");
    std::vector<std::string> taken;
    for (const std::string& target : targets) {
        const record_entry entry = check_record_entry(places, target);
        if (entry.what == record_entry::take) taken.push_back(entry.target);
        if (entry.what == record_entry::drop)
            log_report('*', "save transaction fatal: dropping ``", target,
                       "'' from the commit record: ", entry.why);
    }
    for (const std::string& target : put_parts_in_place(taken))
        log_report('*', "save transaction fatal: couldn't put ``", target,
                   "'' in place; it keeps what it holds");
    // Finished or dropped once: a record kept would be met again by every start.
    remove_save_record();
}

void remove_stale_parts(const save_places& places, const std::filesystem::path& folder,
                        bool subfolders) {
    namespace fs = std::filesystem;
    auto remove_if_stale = [&](const fs::directory_entry& entry) {
        const std::string path = entry.path().string();
        std::error_code error;
        if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".part") != 0 ||
            entry.is_directory(error) || !is_saved_file(places, path.substr(0, path.size() - 5)))
            return;
        log_report('-', "ofstream atomic: removing ``", path, "'' left by an interrupted write");
        unlink(path.c_str());
    };
    std::error_code error;
    if (!subfolders) {
        for (fs::directory_iterator it(folder, error); !error && it != fs::directory_iterator();
             it.increment(error))
            remove_if_stale(*it);
        return;
    }
    // Links to folders are not followed: only the folder's own tree is cleaned.
    // A folder it may not read is passed over rather than ending the walk.
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                             error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
        remove_if_stale(*it);
}

}  // namespace

void recover_interrupted_saves(const std::string& user_folder) {
    save_record_path = user_folder + "save_commit.dat";
    const save_places places = find_save_places(user_folder);
    // Finished first: the parts that the record names are no leftovers.
    finish_interrupted_save(places);
    // Walked by their real paths, so that each file's place is known as is_saved_file sees it.
    if (!places.user.empty()) remove_stale_parts(places, places.user, false);
    if (!places.world.empty()) remove_stale_parts(places, places.world, true);
}
