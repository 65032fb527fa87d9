// The one place the toolkit reads the mouse position from, in view pixels. It asks the
// play controller's mouse state where the shell provides one; until then, and in tests,
// a source function can be set. Main thread only.
#pragma once

namespace nisk {

using mouse_state_source = void (*)(int& x, int& y);

// Replaces where the position comes from; null restores the default (SDL's mouse state
// less the view's offset within the window).
void set_mouse_state_source(mouse_state_source source);
void read_mouse_state(int& x, int& y);

}  // namespace nisk
