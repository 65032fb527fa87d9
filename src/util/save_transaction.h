// The files of one save, replaced all together or not at all. Each file is written beside
// its target as "<target>.part" by an ofstream_atomic joined to the transaction, which hands
// the finished, synced part over instead of renaming it. commit() then writes a small commit
// record naming every target, renames each part over its target, and deletes the record.
// A run killed before the record is in place leaves every old file (its parts are leftovers
// that a start removes); one killed after it leaves the record, and the next start finishes
// the renames and drops the record, once. So a load sees one save or the other, never files
// of two. No part is written while a record is left behind: a part written later could be
// cut off by a kill and then taken for one of the record's files. The files keep their
// formats; the record is the only new file. Main thread only.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// Where commit records are written; start-up puts it in the per-user folder.
extern std::string save_record_path;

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
    bool empty() const { return targets.empty() && !failed; }

    // Puts every part in place, or none when a file failed (one "*" line); the transaction is
    // empty afterwards. False when not every file is in place.
    bool commit();
    // Deletes the parts; the old files stay.
    void discard();

  private:
    std::vector<std::string> targets;  // absolute paths, each once
    bool failed = false;
};

// The commit record: an int 0x53415645 ("SAVE"), the count of targets, then each target's
// absolute path as a string record. False for a damaged record (nothing is trusted then).
void write_save_record(std::ostream& out, const std::vector<std::string>& targets);
bool read_save_record(std::istream& in, std::vector<std::string>& targets);

// Renames the plain-file part of each target that has one over the target and syncs their
// folders; returns the targets whose rename failed.
std::vector<std::string> put_parts_in_place(const std::vector<std::string>& targets);
// Deletes the commit record and syncs its folder.
void remove_save_record();
// Called before any part is written: a commit record left behind (a save whose renames
// failed) is deleted with a "*" line, so that it never names the new part.
void drop_left_save_record();
