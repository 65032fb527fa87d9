// The OpenGL window through SDL 1.2: the letterboxed view inside it (between 4:3 and 16:9,
// bars outside that range), the UI's virtual desktop of about 800x600 units, and the OpenGL
// state the whole game relies on. Opened once by start-up; never closed before SDL quits.
// Main thread only.
#pragma once

#include <string>
#include <utility>

// 0 when the video mode was set (the screen geometry and globals set, GL state made), -1
// after a "*" line.
int screen_open(int width, int height, bool fullscreen);

// "1024x768" as (1024, 768): each side read as a C decimal integer (blanks and a sign
// allowed, no digits gives 0, clamped to int); text without "x" gives (0, 0).
std::pair<int, int> parse_screen_res(const std::string& text);
// parse_screen_res, after a "!" line when a side holds no number (a missing value, a
// capital X, a word): that size then reads as too small, which alone would hide the cause.
// `source` names where the text came from, such as "-res".
std::pair<int, int> read_screen_res(const std::string& text, const std::string& source);
