// Commit records that games in other working folders left in the per-user folder that every
// game shares. Start-up leaves each for the folder that wrote it and notes here those of its
// targets that this game may save too (the save slots, say), by real path. Before this game
// writes the part of such a file, the record's part of it is put in place and the record
// gives the file up: the later save wins, the record never puts an older generation over
// it, and a part that a kill cuts off is never taken for the record's. Main thread only.
#pragma once

#include <string>

// `record` waits, and names `real_target` (a real path) as `as_named`.
void note_waiting_record(const std::string& record, const std::string& real_target,
                         const std::string& as_named);
// Whether a waiting record names the file at `real_target`.
bool waiting_record_names(const std::string& real_target);
// Called before the part of `target` is written: every waiting record that names it puts its
// part in place and drops it (a record left empty is deleted).
void give_way_to_later_save(const std::string& target);
// Forgets every waiting record (a start notes them afresh).
void forget_waiting_records();
