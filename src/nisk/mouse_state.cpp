#include "nisk/mouse_state.h"

#include "shell/globals.h"
#include "shell/playcontroller.h"

namespace nisk {

void read_mouse_state(int& x, int& y) {
    x = 0;
    y = 0;
    if (control) control->get_mouse_state(&x, &y);
}

}  // namespace nisk
