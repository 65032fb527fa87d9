/*
 * Holds the installed mouse reader and asks it for the position, after first zeroing both
 * coordinates.
 */
#include "nisk/mouse_state.h"

namespace nisk {

namespace {

mouse_reader current_reader = nullptr;

}  // namespace

void set_mouse_reader(mouse_reader reader) {
    current_reader = reader;
}

void read_mouse_state(int& x, int& y) {
    x = 0;
    y = 0;
    if (current_reader) current_reader(x, y);
}

}  // namespace nisk
