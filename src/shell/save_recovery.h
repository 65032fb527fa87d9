// What a start does before any saved file is read: the world's and the slots' saves keep
// their commit record in the per-user folder; a record that a killed run left is finished
// (its renames done), then the parts that no committed save names are removed from the
// per-user folder and from the world folder's tree. Main thread only.
#pragma once

#include <string>

// The folder of the process's commit record; start-up calls it with the per-user folder.
void recover_interrupted_saves(const std::string& user_folder);
