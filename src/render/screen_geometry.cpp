/*
 * Holds the process-wide screen geometry and derives a window's letterboxed view and UI scale from
 * its size.
 */
#include "render/screen_geometry.h"

screen_geometry screen;

namespace {

constexpr double wide_aspect = 16.0 / 9.0;
constexpr double narrow_aspect = 4.0 / 3.0;

}  // namespace

screen_geometry screen_geometry::of_window(int window_w, int window_h) {
    screen_geometry g;
    g.window_w = window_w;
    g.window_h = window_h;
    g.view_w = window_w;
    g.view_h = window_h;
    const double aspect = static_cast<double>(window_w) / window_h;
    // Example: 1920x1080 is exactly 16:9 and keeps the whole window. 2560x1080 is wider, so view_w
    // becomes 1920 with 320-pixel bars on each side.
    if (aspect > wide_aspect)
        g.view_w = static_cast<int>(window_h * wide_aspect);
    else if (aspect < narrow_aspect)
        g.view_h = static_cast<int>(window_w / narrow_aspect);
    const double across = g.view_w / 800.0;
    const double down = g.view_h / 600.0;
    // The smaller factor makes 800x600 fit both ways. A 1920x1080 view gives 2.4 and 1.8, so the
    // scale is 1.8 and the desktop is 1066x600.
    g.ui_scale = down < across ? down : across;
    g.ui_w = static_cast<int>(g.view_w / g.ui_scale);
    g.ui_h = static_cast<int>(g.view_h / g.ui_scale);
    g.offset_x = (window_w - g.view_w) / 2;
    g.offset_y = (window_h - g.view_h) / 2;
    return g;
}
