#include "nisk/mouse_state.h"

#include "SDL.h"
#include "shell/globals.h"

namespace nisk {

namespace {

// What the live play controller answers; a recorded game reads the same through it.
void sdl_mouse_state(int& x, int& y) {
    SDL_GetMouseState(&x, &y);
    x -= screen_offset_x;
    y -= screen_offset_y;
}

mouse_state_source current_source = sdl_mouse_state;

}  // namespace

void set_mouse_state_source(mouse_state_source source) {
    current_source = source ? source : sdl_mouse_state;
}

void read_mouse_state(int& x, int& y) {
    x = 0;
    y = 0;
    current_source(x, y);
}

}  // namespace nisk
