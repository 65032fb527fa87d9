#include "shell/save_recovery.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/save_places.h"
#include "util/log.h"
#include "util/real_path.h"
#include "util/regular_file.h"
#include "util/regular_stream.h"
#include "util/save_record.h"
#include "util/save_transaction.h"
#include "util/waiting_save_records.h"

namespace {

// A hostile record may hold 100,000 entries: each kind of complaint about it gets a line for
// its first few entries and one line counting the rest, so the trace log keeps room for the run.
constexpr int entries_reported = 10;

class capped_reports {
  public:
    template <typename... Parts>
    void report(const Parts&... parts) {
        if (++count <= entries_reported) log_report('*', parts...);
    }
    int unreported() const { return std::max(0, count - entries_reported); }

  private:
    int count = 0;
};

// A record that names no folder was written before records did. Its writer's world/ holds one
// of its files, unless all of them lie in the per-user folder that every game shares; any
// other start leaves it.
bool written_here(const save_record& record, const save_places& places,
                  const std::string& working_folder) {
    if (!record.folder.empty()) return record.folder == working_folder;
    bool all_in_user_folder = true;
    for (const std::string& target : record.targets) {
        const std::string real = real_file_path(target);
        if (!places.world.empty() && real.compare(0, places.world.size(), places.world) == 0)
            return true;
        if (places.user.empty() || real.compare(0, places.user.size(), places.user) != 0)
            all_in_user_folder = false;
    }
    return all_in_user_folder;
}

void leave_for_its_folder(const std::string& path, const save_record& record,
                          const save_places& places) {
    log_report(
        '-', "save transaction: leaving the commit record ``", path, "'' for the game in ",
        record.folder.empty() ? std::string("another working folder") : "``" + record.folder + "''",
        " that wrote it");
    for (const std::string& target : record.targets) {
        const record_entry entry = check_record_entry(places, target);
        if (entry.what != record_entry::drop) note_waiting_record(path, entry.target, target);
    }
}

void finish_interrupted_save(const std::string& path, const save_record& record,
                             const save_places& places) {
    log_report('-', "save transaction: finishing the save of ", record.targets.size(),
               " files that an interrupted run committed");
    std::vector<std::string> taken;
    capped_reports dropped;
    for (const std::string& target : record.targets) {
        const record_entry entry = check_record_entry(places, target);
        if (entry.what == record_entry::take) taken.push_back(entry.target);
        if (entry.what == record_entry::drop)
            dropped.report("save transaction fatal: dropping ``", target,
                           "'' from the commit record: ", entry.why);
    }
    if (dropped.unreported() > 0)
        log_report('*', "save transaction fatal: dropping ", dropped.unreported(),
                   " more entries from the commit record ``", path, "''");
    capped_reports not_placed;
    for (const std::string& target : put_parts_in_place(taken))
        not_placed.report("save transaction fatal: couldn't put ``", target,
                          "'' in place; it keeps what it holds");
    if (not_placed.unreported() > 0)
        log_report('*', "save transaction fatal: couldn't put ", not_placed.unreported(),
                   " more files in place; they keep what they hold");
}

void handle_record(const std::string& path, const save_places& places,
                   const std::string& working_folder) {
    save_record record;
    regular_stream in(path, std::ios::in | std::ios::binary);
    const bool readable = read_save_record(in, record);
    in.close();
    if (!readable) {
        log_report('*', "save transaction fatal: the commit record ``", path,
                   "'' is damaged; its save is dropped");
        remove_save_record(path);
        return;
    }
    if (!written_here(record, places, working_folder)) {
        leave_for_its_folder(path, record, places);
        return;
    }
    finish_interrupted_save(path, record, places);
    // Finished or dropped once: a record kept would be met again by every start.
    remove_save_record(path);
}

// The records in the per-user folder, in name order so that every start meets them alike.
std::vector<std::string> records_in(const std::string& user_folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> records;
    std::error_code error;
    for (fs::directory_iterator it(user_folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        if (is_save_record_name(it->path().filename().string()) && it->is_regular_file(error))
            records.push_back(it->path().string());
    std::sort(records.begin(), records.end());
    return records;
}

void remove_stale_parts(const save_places& places, const std::filesystem::path& folder,
                        bool subfolders) {
    namespace fs = std::filesystem;
    auto remove_if_stale = [&](const fs::directory_entry& entry) {
        const std::string path = entry.path().string();
        std::error_code error;
        if (path.size() <= 5 || path.compare(path.size() - 5, 5, ".part") != 0 ||
            entry.is_directory(error))
            return;
        const std::string target = path.substr(0, path.size() - 5);
        // A part that a record of another folder waits for is that folder's save.
        if (!is_saved_file(places, target) || waiting_record_names(target)) return;
        if (is_special_entry(path)) {
            log_report('!', "ofstream atomic warning: ``", path,
                       "'' is not a regular file; it is left as it is");
            return;
        }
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
    std::error_code error;
    const std::string working_folder = std::filesystem::current_path(error).string();
    save_record_path = user_folder + save_record_name(working_folder);
    const save_places places = find_save_places(user_folder);
    forget_waiting_records();
    // Finished first: the parts that the records name are no leftovers.
    for (const std::string& record : records_in(user_folder))
        handle_record(record, places, working_folder);
    // Walked by their real paths, so that each file's place is known as is_saved_file sees it.
    if (!places.user.empty()) remove_stale_parts(places, places.user, false);
    if (!places.world.empty()) remove_stale_parts(places, places.world, true);
}

void check_saves_against_places(const std::string& user_folder) {
    check_save_target = [user_folder](const std::string& target) -> const char* {
        const std::string real = real_file_path(target);
        // A folder that does not exist fails the write by itself.
        if (real.empty()) return nullptr;
        return misplaced_saved_file(find_save_places(user_folder), real);
    };
}
