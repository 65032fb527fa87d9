// The command-line tools that run during start-up and end the process: "-glob" packs the
// files named in a list file into "temp.glob", "-validate" checks the three archives.
// They need SDL initialised but no screen, options or script.
#pragma once

#include <string>
#include <vector>

// Reads the list file's entries: each line ended by a line break (LF or CR LF), at most
// 4095 characters. False after a report when the file cannot be opened; a longer line
// ends the list there.
bool read_glob_list(const std::string& path, std::vector<std::string>& names);
// "-glob": writes data_folder-relative "temp.glob"; the process exit code, -1 when the list,
// a listed file or the archive could not be read or written, or when a quit signal stopped it
// (after quit_signals_install). A failed or stopped run leaves the temp.glob that stood before
// as it was.
int glob_tool(const std::string& list_file);
// "-validate": 0 when "data.glob", "world.glob" and "music.glob" all open and pass, else -1.
int validate_tool();
