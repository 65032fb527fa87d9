// Two full-screen displays the shell draws itself, outside every play mode: the serious-
// error page, which holds the main thread until the player presses Escape or Space or a quit
// event arrives, and one frame of the loading bar. Main thread, with the window open.
#pragma once

#include <string>
#include <vector>

// Shows the title and the lines, followed by the fixed apology lines, in the UI font
// "simple" (whose glyph cells are one unit high: the title is drawn at 32, lines at 24);
// without that font it reports and returns at once. A page wider or taller than the view
// has its lines broken at blanks and, if still needed, all its text made smaller.
// True when a quit event (the close box, a logout, SIGTERM or SIGINT, which SDL turns into
// one) closed the page, after its "-" line; false after Escape or Space, or without the font.
bool main_show_serious_error_screen(const std::string& title, std::vector<std::string> lines);
// Draws and shows the bar at `fraction` (0 to 1) of the view's width.
void show_percentage_loading_bar(double fraction);

// The texts start-up and shut-down show: a damaged save slot (1-based number k) and the
// data-file failure.
constexpr const char* corrupted_slot_title = "Save Game Corrupted";
std::vector<std::string> corrupted_slot_lines(const std::string& filename, int k);
constexpr const char* io_failure_title = "Installation or Hardware I/O Error Detected";
std::vector<std::string> io_failure_lines();

// The contact address shown on the serious-error page.
constexpr const char* support_email = "support@ossaway.invalid";
