#include "shell/video_driver.h"

#include <X11/Xlib.h>

#include <cstdlib>

void choose_video_driver() {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (chosen && *chosen) return;
    // The same question SDL's X11 driver asks to see whether it can run.
    if (Display* display = XOpenDisplay(nullptr)) {
        XCloseDisplay(display);
        return;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
}
