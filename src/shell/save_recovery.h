// What a start does before any saved file is read: the world's and the slots' saves keep
// their commit record in the per-user folder. A record that a killed run left is handled
// here once: each entry that names a file the engine saves under the working folder's
// world/ or the per-user folder (save_places.h) has its part put in place, any other entry
// is dropped with a "*" line, and the record is deleted whatever came of it. Then the parts
// of files the engine saves are removed from the per-user folder and from world/'s tree;
// other files that end in ".part" are left alone. Main thread only.
#pragma once

#include <string>

// The folder of the process's commit record; start-up calls it with the per-user folder.
void recover_interrupted_saves(const std::string& user_folder);
