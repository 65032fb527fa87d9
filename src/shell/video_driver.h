// The choice of SDL's video driver, made before SDL starts. With no X display SDL 1.2 falls
// back to its terminal drivers (libcaca), which switch the terminal to its alternate screen
// and wipe what the program printed there, such as the usage text, when it ends.
#pragma once

// When SDL_VIDEODRIVER is unset (or empty) and no X display answers, sets it to "dummy", which
// leaves the terminal alone and cannot draw, so the screen reports that no display could be
// opened. A driver the user chose, or a display that answers, is left to SDL.
void choose_video_driver();
