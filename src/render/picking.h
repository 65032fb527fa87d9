// Mouse picking of the current area's objects: colour-ID picking draws pass 12 in flat pick
// colours and reads one pixel back; selection-mode picking lets OpenGL report the names
// drawn under a 2 x 2 pixel pick matrix. Both give a pick name; the area turns it into a
// sprite. Main thread only, with the OpenGL context current.
#pragma once

#include <cstdint>
#include <functional>

class rstate;

// Colour-ID pick: select_mode 0, lighting and dithering off, buffers cleared, then
// render_pick (which copies the camera and draws the world's pass 12), and the pixel under
// the mouse decoded. The mouse position is in window pixels, y downward, as SDL gives it.
// 0 names nothing.
int pick_colour_id(rstate& rs, const std::function<void()>& render_pick, int mouse_x, int mouse_y);

// Selection-mode pick: select_mode 1, pass 12 drawn by render_pick under a pick matrix,
// the render mode switched through render_mode (the play controller's, so a replay gives
// the same hit count). -1 when nothing with a non-zero name was hit or the mouse (window
// pixels, y downward) lies outside the view, on a letterbox bar.
int pick_select(rstate& rs, const std::function<void()>& render_pick,
                const std::function<int(int mode)>& render_mode, int mouse_x, int mouse_y);

// The nearest non-zero name among the hit records of a selection buffer: the smallest
// minimum depth (unsigned), the later record on ties. The hit count may come from a replay,
// so it is bounded by the buffer and every record is checked to lie inside it. -1 for none.
int select_nearest_name(const std::uint32_t* buffer, int buffer_size, int hits);
