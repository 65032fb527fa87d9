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

std::string save_record_path = "save_commit.dat";

namespace {

constexpr int record_magic = 0x53415645;
// A record names a save's files; far more than any save writes, far less than memory.
constexpr std::streamoff record_size_cap = 1 << 20;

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
        if (force_rename(part, target) != 0) not_placed.push_back(target);
    }
    sync_folders_of(targets);
    return not_placed;
}

void remove_save_record() {
    unlink(save_record_path.c_str());
    sync_folders_of({absolute_path(save_record_path)});
}

void drop_left_save_record() {
    struct stat status;
    if (lstat(save_record_path.c_str(), &status) != 0) return;
    log_report('*', "save transaction fatal: dropping the commit record ``", save_record_path,
               "'' left behind before new files are written; the files it did not put in "
               "place keep what they hold");
    remove_save_record();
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
    failed = true;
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
    if (failed) {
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
        ofstream_atomic record(save_record_path);
        write_save_record(record, targets);
        record.close();
        if (record.fail()) {
            discard();
            log_report('*', "save transaction fatal: couldn't write the commit record ``",
                       save_record_path, "'', so none of the save's files was replaced");
            return false;
        }
    }
    const std::vector<std::string> not_placed = put_parts_in_place(targets);
    for (const std::string& target : not_placed)
        log_report('*', "save transaction fatal: couldn't put ``", target,
                   "'' in place; the next start finishes it");
    const bool placed = not_placed.empty();
    // A record whose renames failed stays, so that the next start finishes them, unless a
    // save writes new files first (drop_left_save_record).
    if (recorded && placed) remove_save_record();
    targets.clear();
    return placed;
}

void save_transaction::discard() {
    for (const std::string& target : targets) unlink((target + ".part").c_str());
    targets.clear();
    failed = false;
}

void write_save_record(std::ostream& out, const std::vector<std::string>& targets) {
    fput_int(out, record_magic);
    fput_int(out, static_cast<int>(targets.size()));
    for (const std::string& target : targets) fput_string(out, target);
}

bool read_save_record(std::istream& in, std::vector<std::string>& targets) {
    targets.clear();
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in || size < 8 || size > record_size_cap) return false;
    if (fget_int(in) != record_magic) return false;
    const int count = fget_int(in);
    // Every target takes at least its length's four bytes.
    if (!in || count < 1 || count > (size - 8) / 4) return false;
    for (int n = 0; n < count; ++n) {
        std::string target = fget_string(in);
        if (!in || target.empty() || target.front() != '/') return false;
        targets.push_back(std::move(target));
    }
    // Nothing may follow the last target.
    return in.tellg() == size;
}
