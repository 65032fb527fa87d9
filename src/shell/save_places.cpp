/*
 * Decides, by real path alone, whether a file is one a save may write. A path is matched against
 * the world folder, then against the per-user folder, and the rest of it is checked against the
 * names that place holds. check_record_entry builds on misplaced_saved_file, then examines the
 * target's ".part" sibling.
 */
#include "shell/save_places.h"

#include <sys/stat.h>

#include "shell/playcontroller.h"
#include "shell/saveslot_file.h"
#include "util/real_path.h"
#include "util/save_record.h"

namespace {

bool starts_with(const std::string& text, const std::string& start) {
    // An empty start matches nothing, so a place whose folder does not exist never claims a file.
    return !start.empty() && text.compare(0, start.size(), start) == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
    // Strictly longer: a bare ".dat" or ".altimap" with no name before it does not match.
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A path below "world/": the gateway graph at its top, or a file in an area's folder (an
// area's name may hold folders, so any depth below the top).
bool is_world_file(const std::string& relative) {
    if (relative == "gateways.dat") return true;
    const size_t slash = relative.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string name = relative.substr(slash + 1);
    if (name == "places.dat" || ends_with(name, ".altimap") || ends_with(name, ".stackmap"))
        return true;
    // A table version: "<area>/table_versions/<N>.dat".
    const std::string versions = "/table_versions/";
    // For "a/table_versions/7.dat", slash is 16, so the compare starts at 1 and reads
    // "/table_versions/". The first test keeps that start from going below 0.
    if (slash < versions.size() - 1 ||
        relative.compare(slash + 1 - versions.size(), versions.size(), versions) != 0 ||
        !ends_with(name, ".dat"))
        return false;
    // ends_with leaves at least one character here: "7.dat" gives "7" and passes, while "x7.dat"
    // fails.
    const std::string number = name.substr(0, name.size() - 4);
    return number.find_first_not_of("0123456789") == std::string::npos;
}

bool is_user_file(const std::string& relative) {
    // Slot names are compared with the whole relative path, so a slot file counts only directly in
    // the per-user folder.
    for (int slot = 0; slot < saveslot_count; ++slot)
        if (relative == saveslot_filename(slot)) return true;
    return relative == "options.txt" || relative == "usage_email.txt" ||
           is_save_record_name(relative);
}

}  // namespace

save_places find_save_places(const std::string& user_folder) {
    return {real_folder("world"), real_folder(user_folder)};
}

bool is_saved_file(const save_places& places, const std::string& real_path) {
    // The world folder first: it may lie inside the per-user folder.
    if (starts_with(real_path, places.world))
        return is_world_file(real_path.substr(places.world.size()));
    if (starts_with(real_path, places.user))
        return is_user_file(real_path.substr(places.user.size()));
    return false;
}

const char* misplaced_saved_file(const save_places& places, const std::string& real_path) {
    if (!starts_with(real_path, places.world) && !starts_with(real_path, places.user))
        return "it lies outside the working folder's world/ and the per-user folder";
    if (!is_saved_file(places, real_path)) return "it is no kind of file that a save writes";
    return nullptr;
}

record_entry check_record_entry(const save_places& places, const std::string& target) {
    record_entry entry;
    entry.target = real_file_path(target);
    // An empty real path means the target's folder did not resolve; the entry stays drop.
    if (entry.target.empty()) {
        entry.why = "its folder does not exist";
        return entry;
    }
    if (const char* why = misplaced_saved_file(places, entry.target)) {
        entry.why = why;
        return entry;
    }
    struct stat part;
    // lstat does not follow a link, so a link at the part's name fails S_ISREG below. Any failure
    // of lstat counts as no part.
    if (lstat((entry.target + ".part").c_str(), &part) != 0) {
        entry.what = record_entry::nothing_to_do;
        return entry;
    }
    if (!S_ISREG(part.st_mode)) {
        entry.why = "its part is not a plain file";
        return entry;
    }
    entry.what = record_entry::take;
    return entry;
}
