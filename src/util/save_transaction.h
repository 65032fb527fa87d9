// The files of one save, replaced all together or not at all. Each file is written beside
// its target as "<target>.part" by an ofstream_atomic joined to the transaction, which hands
// the finished, synced part over instead of renaming it. commit() then writes a small commit
// record naming every target, renames each part over its target, and deletes the record.
// A run killed before the record is in place leaves every old file (its parts are leftovers
// that a start removes); one killed after it leaves the record, and the next start finishes
// the renames and drops the record, once. So a load sees one save or the other, never files
// of two. The record names the working folder that wrote it (save_record.h); a record that
// a game in another working folder left waits for that folder, and a later save of a file it
// names first puts the record's part of that file in place and takes the file out of it. No part is
// written while a record is left behind: a part written later could be cut off by a kill and then
// taken for one of the record's files. The files keep their formats; the record is the only new
// file. Main thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Where this game's commit records are written; start-up puts it in the per-user folder.
extern std::string save_record_path;

// The rule that start-up recovery applies to a record's targets, installed by start-up, so
// that a save writes no file that its record could not put in place: null when `target` (a
// file of a save, as written) passes, otherwise why not. Unset, every target passes.
using save_target_check = std::function<const char*(const std::string& target)>;
extern save_target_check check_save_target;

class save_transaction {
  public:
    save_transaction() = default;
    ~save_transaction();  // discards whatever was not committed
    save_transaction(const save_transaction&) = delete;
    save_transaction& operator=(const save_transaction&) = delete;

    // The part of `target` is finished and synced; a later part of the same target replaces it.
    void add(const std::string& target);
    // A file of the save could not be written: the commit then puts nothing in place.
    void fail(const std::string& target);
    // Whether the transaction holds a file at `path` or, for a path ending in "/", below it.
    bool holds(const std::string& path) const;
    bool empty() const { return targets.empty() && !failed_target; }
    // The first file that could not be written (absolute), so that the commit will put none
    // in place; none while every file was.
    const std::optional<std::string>& failed_file() const { return failed_target; }

    // Puts every part in place, or none when a file failed (one "*" line); the transaction is
    // empty afterwards. False when not every file is in place.
    bool commit();
    // Deletes the parts; the old files stay.
    void discard();

  private:
    std::vector<std::string> targets;  // absolute paths, each once
    std::optional<std::string> failed_target;
};

// Renames the plain-file part of each target that has one over the target and syncs their
// folders; returns the targets whose rename failed.
std::vector<std::string> put_parts_in_place(const std::vector<std::string>& targets);
// Deletes a commit record and syncs its folder.
void remove_save_record(const std::string& path);
// Called before any part is written: a commit record left behind (a save whose renames
// failed) is deleted with a "*" line, so that it never names the new part.
void drop_left_save_record();
// Called before a part of a save is written: false, with a "*" line, when check_save_target
// refuses its target.
bool save_may_write(const std::string& target);
// Called before a save of the game (a slot, an area, the gateway graph, a saved table) is
// written or a slot deleted: once a data file failed to read, the game may be built from
// half-read data, so for the rest of the run nothing of it replaces a good save. True, with one
// "!" line naming the failure, `what` (the save, its names quoted) and what is not done, when
// the save is refused.
bool save_refused_after_data_failure(const std::string& what,
                                     const char* not_done = "is not saved");
