// The one place the toolkit reads the mouse position from. The shell points it at the play
// controller, so that a recorded game plays back with the same mouse. In view pixels;
// (0, 0) while no reader is set. Main thread only.
#pragma once

namespace nisk {

using mouse_reader = void (*)(int& x, int& y);

void set_mouse_reader(mouse_reader reader);
void read_mouse_state(int& x, int& y);

}  // namespace nisk
