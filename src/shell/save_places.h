// Where a save may put files, and which files those are: the working folder's world/ (the
// gateway graph, each area's places, altitude maps, stack maps and table versions) and the
// per-user folder (the save slots, the options, the usage e-mail and the commit record).
// Start-up trusts nothing else: a commit record may be damaged, copied from another
// machine or written by hand, and ".part" is also what download tools name unfinished files.
#pragma once

#include <string>

struct save_places {
    // Real paths (links resolved), each ending in "/"; empty when the folder does not exist.
    std::string world;
    std::string user;
};

// The real paths of "world/" in the working folder and of the per-user folder.
save_places find_save_places(const std::string& user_folder);

// Whether `real_path` (its folder resolved) is a file that the engine saves under one of the
// places, by its name and its place there.
bool is_saved_file(const save_places& places, const std::string& real_path);

// Why a file at `real_path` (its folder resolved) is not one a save may write, or null: it
// lies outside the places or is no kind of file the engine saves there. Saves and start-up
// apply this one rule, so a save writes only what its record could put in place.
const char* misplaced_saved_file(const save_places& places, const std::string& real_path);

// One target of a commit record, checked before its part may be put in place.
struct record_entry {
    enum verdict { take, nothing_to_do, drop } what = drop;
    std::string target;    // the real path to put the part in place of (take, nothing_to_do)
    const char* why = "";  // the reason, for drop
};
// Takes the entry when its folder resolves under one of the places, it names a file the
// engine saves and its part is a plain file (not a link); nothing_to_do when it has no part.
record_entry check_record_entry(const save_places& places, const std::string& target);
