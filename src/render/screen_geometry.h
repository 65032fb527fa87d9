// The game window and the letterboxed view inside it, in pixels, with the UI's virtual
// desktop over the view. The shell fills the one process-wide value when the screen opens;
// drawing, picking and the UI read it. Mouse positions from SDL are window pixels with y
// growing downward; every conversion of them goes through the two members here.
#pragma once

#include "util/vecco.h"

struct screen_geometry {
    int window_w = 0, window_h = 0;  // the whole window
    int view_w = 0, view_h = 0;      // the view: the window cut to between 4:3 and 16:9
    int offset_x = 0, offset_y = 0;  // the view's corner inside the window (the bars)
    double ui_scale = 1.0;           // view pixels per unit of the UI's desktop
    int ui_w = 0, ui_h = 0;          // the UI's desktop, about 800x600 units

    // The view of a window of that size: bars left and right beyond 16:9, above and below
    // under 4:3, and the UI scale that fits 800x600 units into the view.
    static screen_geometry of_window(int window_w, int window_h);

    // A window position as a position in the view, from the view's top-left corner.
    vecco<int, 2> window_to_view(int x, int y) const {
        return vecco<int, 2>(x - offset_x, y - offset_y);
    }
    // A window position as the GL window pixel, counted from the bottom-left; the top row is
    // window_h - 1. The viewport already places the view, so no offset is added.
    vecco<int, 2> window_to_gl(int x, int y) const { return vecco<int, 2>(x, window_h - 1 - y); }
};

// Zero until the shell opens the screen.
extern screen_geometry screen;
