// The per-user folder: where the options, the trace log, the usage e-mail and the save
// slots live. This is the platform layer: on this system the local application-data
// folder is $XDG_DATA_HOME, or ~/.local/share when that is unset or not absolute.
#pragma once

#include <string>

// The user's local application-data folder, without a trailing "/".
std::string local_app_data_folder();
// Sets user_folder to local_app_data_folder() + "/Ossaway/2002/", makes it when missing and
// reports both folders (standard output only: the trace log is not open yet).
void folders_open(const std::string& program_path);
