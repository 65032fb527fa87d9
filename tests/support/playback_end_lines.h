// The lines by which a playback names where its recording ends, for the tests that cut a
// recording and check that its end is named once. Header only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// How many of a playback's lines name its recording's end: a cut at a command's start or inside
// one, or before the release number, or before the first frame.
inline long recording_end_lines(const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("- --- found command (0), expected ", 0) == 0 ||
               line.find("is empty or cut short before its release number") != std::string::npos ||
               line.find("the recording holds no frame") != std::string::npos;
    });
}
