// Opens a folder in the desktop's file browser: `xdg-open` started with the folder as its
// one argument, by fork and exec, never through a shell, so no character of the path is
// interpreted. The program runs detached; only whether it could be started is waited for.
#pragma once

#include <string>
#include <vector>

// Starts argv[0] (searched in PATH) with the arguments, detached; false when it could not
// be forked or run (not found, not executable).
bool launch_detached(const std::vector<std::string>& argv);
// The per-user folder, or "." when it is empty, in the file browser; when no file browser
// can be started, a "!" line names the folder so the player can open it by hand.
void show_in_folder(const std::string& folder);
