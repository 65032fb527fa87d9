// The one place the toolkit reads the mouse position from: the play controller, so that a
// recorded game plays back with the same mouse. In view pixels; (0, 0) while there is no
// controller. Main thread only.
#pragma once

namespace nisk {

void read_mouse_state(int& x, int& y);

}  // namespace nisk
