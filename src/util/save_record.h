// The commit record of a save (save_transaction.h): the working folder of the game that wrote
// it and the absolute path of every file of the save. Every game of the engine shares one
// per-user folder, so each working folder's record has a name of its own there and a start
// finishes only its own folder's records. Records written before they named their folder
// carry none. One size cap holds for the writer and the reader.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct save_record {
    std::string folder;  // the writer's working folder; empty in a record that names none
    std::vector<std::string> targets;
};

// An int 0x53415632 ("SAV2"), the folder as a string record, the count of targets, then each
// target as a string record; a record with no folder in the older form below. False, with
// nothing written, when the record would pass the cap.
bool write_save_record(std::ostream& out, const save_record& record);
// Reads that form, or the older one without the folder: an int 0x53415645 ("SAVE"), the
// count, the targets. False for a damaged record (nothing is trusted then).
bool read_save_record(std::istream& in, save_record& record);

// The record's file name in the per-user folder for a working folder, and whether a name is
// one a record may have there (that name, or "save_commit.dat" of records before it).
std::string save_record_name(const std::string& working_folder);
bool is_save_record_name(const std::string& name);
