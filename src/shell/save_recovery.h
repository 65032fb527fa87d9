// What a start does before any saved file is read: the world's and the slots' saves keep
// their commit records in the per-user folder, which every game of the engine shares. Each
// record names the working folder that wrote it. A record of this working folder is handled
// here once: each entry that names a file the engine saves under the working folder's world/
// or the per-user folder (save_places.h) has its part put in place, any other entry is
// dropped (a few with a "*" line each, the rest counted in one), and the record is deleted
// whatever came of it. A record of another working folder is left whole for that folder's
// game, with one "-" line, and its parts are kept (waiting_save_records.h). Then the parts of
// files the engine saves are removed from the per-user folder and from world/'s tree; other
// files that end in ".part" are left alone. Main thread only.
#pragma once

#include <string>

// Start-up calls it with the per-user folder; this game's records are named there.
void recover_interrupted_saves(const std::string& user_folder);

// Has every later save refuse a file that start-up would not put in place from its record.
void check_saves_against_places(const std::string& user_folder);
