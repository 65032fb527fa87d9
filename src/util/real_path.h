// Paths with their links resolved, as the saves and start-up compare the places of files:
// a file's folder is resolved and its own name kept, so a link in the file's place is seen
// as the link, never followed.
#pragma once

#include <string>

// The real path of a folder with a final "/"; empty when it cannot be resolved.
std::string real_folder(const std::string& folder);
// The real path of the folder of `path` followed by its last name; empty when the folder
// cannot be resolved.
std::string real_file_path(const std::string& path);
