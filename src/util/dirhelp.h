// Path pieces and folders. Paths use "/" only. Folder failures other than a plain file in
// the way are silent: callers find out when they use the folder.
#pragma once

#include <string>
#include <vector>

// Everything up to and including the last c; "" when s holds no c.
std::string extract_before_last(const std::string& s, char c);
// Everything after the last c; s itself when it holds no c.
std::string extract_after_last(const std::string& s, char c);
// Cancels each "../" piece against the piece before it (never at the first two pieces).
std::string reduce_path(const std::string& path);
// Makes every missing folder along the path. 0 on success; -1, with a report, when the
// path or one of its prefixes exists and is not a folder.
int mkdir_recurse(const std::string& path);
// mkdir_recurse on the folder part of a file path.
int mkdir_file_dir(const std::string& path);
// Appends the names of the plain files in dir, which must end with "/".
void get_dir_filenames(const std::string& dir, std::vector<std::string>& names);
