// What the end-to-end tests share to run the real game: the shell command that runs a
// command in a test's folder under a private X server, and the lines the game's scripts
// wrote. One game runs at a time: each starts its own X server, and two starting together
// could pick the same free display number.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

// `command` run in `dir` under a private X server, with a per-user folder of the test's own
// (dir/xdg) and silent sound; `environment` holds more NAME=value words for both.
inline std::string under_display(const temp_folder& dir, const std::string& command,
                                 const std::string& environment = "") {
    return "cd '" + dir.path().string() + "' && env XDG_DATA_HOME='" + dir.file("xdg") +
           "' SDL_AUDIODRIVER=dummy " + environment +
           " flock /tmp/ossaway-game-run.lock '" OSSAWAY_WITH_DISPLAY "' " + command;
}

// The lines the scripts wrote, in order.
inline std::vector<std::string> game_lines(const std::string& output) {
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("- game: ", 0) == 0) lines.push_back(line);
    return lines;
}
