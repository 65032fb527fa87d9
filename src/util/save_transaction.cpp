#include "util/save_transaction.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "util/filehelp.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/regular_file.h"
#include "util/save_record.h"

std::string save_record_path = "save_commit.dat";
save_target_check check_save_target;

namespace {

std::string absolute_path(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return (error ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

std::string folder_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

void sync_folders_of(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const std::string& path : paths) folders.insert(folder_of(path));
    for (const std::string& folder : folders)
        if (ofstream_atomic::sync_to_disk(folder) != 0)
            log_report('!', "save transaction warning: couldn't sync the folder ``", folder, "''");
}

}  // namespace

std::vector<std::string> put_parts_in_place(const std::vector<std::string>& targets) {
    std::vector<std::string> not_placed;
    for (const std::string& target : targets) {
        const std::string part = target + ".part";
        // Only a plain file is moved: a link under the part's name is never put in place.
        struct stat status;
        if (lstat(part.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
        // Nor is a pipe or a device at the target replaced.
        if (names_special_file(target) || force_rename(part, target) != 0)
            not_placed.push_back(target);
    }
    sync_folders_of(targets);
    return not_placed;
}

void remove_save_record(const std::string& path) {
    unlink(path.c_str());
    sync_folders_of({absolute_path(path)});
}

void drop_left_save_record() {
    struct stat status;
    if (lstat(save_record_path.c_str(), &status) != 0) return;
    log_report('*', "save transaction fatal: dropping the commit record ``", save_record_path,
               "'' left behind before new files are written; the files it did not put in "
               "place keep what they hold");
    remove_save_record(save_record_path);
}

bool save_may_write(const std::string& target) {
    const char* const refusal = check_save_target ? check_save_target(target) : nullptr;
    if (!refusal) return true;
    log_report('*', "save transaction fatal: refusing to write ``", target,
               "'' in a save: ", refusal);
    return false;
}

bool save_refused_after_data_failure(const std::string& what, const char* not_done) {
    if (!io_failure_flag) return false;
    log_report('!', "save refused: a game data file could not be read (", get_io_failure_message(),
               "), so ", what, " ", not_done,
               ": a game built from half-read data must not replace a good save");
    return true;
}

save_transaction::~save_transaction() {
    discard();
}

void save_transaction::add(const std::string& target) {
    const std::string absolute = absolute_path(target);
    if (std::find(targets.begin(), targets.end(), absolute) == targets.end())
        targets.push_back(absolute);
}

void save_transaction::fail(const std::string& target) {
    if (!failed_target) failed_target = absolute_path(target);
    // An earlier part of the same target would otherwise stay behind after the discard.
    add(target);
}

bool save_transaction::holds(const std::string& path) const {
    std::string wanted = absolute_path(path);
    const bool folder = !path.empty() && path.back() == '/';
    if (folder && wanted.back() != '/') wanted += '/';
    return std::any_of(targets.begin(), targets.end(), [&](const std::string& target) {
        return folder ? target.rfind(wanted, 0) == 0 : target == wanted;
    });
}

bool save_transaction::commit() {
    // Files saved before a data file failed in the same frame were built from what the game
    // held then, which the failure may already have left half-read.
    if (io_failure_flag && !empty()) {
        const size_t files = targets.size();
        discard();
        save_refused_after_data_failure("the save that was open (" + std::to_string(files) +
                                        (files == 1 ? " file)" : " files)"));
        return false;
    }
    if (failed_target) {
        discard();
        log_report('*',
                   "save transaction fatal: a file of the save couldn't be written, so "
                   "none of its files was replaced");
        return false;
    }
    if (targets.empty()) return true;
    // One rename is all or nothing by itself; only several need the record.
    const bool recorded = targets.size() > 1;
    if (recorded) {
        std::error_code error;
        const save_record named{std::filesystem::current_path(error).string(), targets};
        ofstream_atomic record(save_record_path);
        // A record past the size cap would be read as damaged: the save is refused whole.
        if (!write_save_record(record, named)) record.setstate(std::ios::failbit);
        record.close();
        if (record.fail()) {
            discard();
            log_report('*', "save transaction fatal: couldn't write the commit record ``",
                       save_record_path, "'', so none of the save's files was replaced");
            return false;
        }
    }
    const std::vector<std::string> not_placed = put_parts_in_place(targets);
    // Only a record lets the next start finish a rename; a lone file's part is a leftover
    // that the next start removes.
    for (const std::string& target : not_placed)
        log_report('*', "save transaction fatal: couldn't put ``", target, "'' in place; ",
                   recorded ? "the next start finishes it" : "it keeps what it held");
    const bool placed = not_placed.empty();
    // A record whose renames failed stays, so that the next start finishes them, unless a
    // save writes new files first (drop_left_save_record).
    if (recorded && placed) remove_save_record(save_record_path);
    targets.clear();
    return placed;
}

void save_transaction::discard() {
    for (const std::string& target : targets)
        if (!is_special_entry(target + ".part")) unlink((target + ".part").c_str());
    targets.clear();
    failed_target.reset();
}
