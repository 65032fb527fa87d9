/*
 * Makes up a frame's input from one seeded Mersenne Twister. next_frame draws how many events
 * poll_event will hand out and returns a fixed 1/30 s step. Each event takes further draws: a key,
 * a mouse move, a button or a quit. The last drawn mouse position is reused for buttons and
 * get_mouse_state.
 */
#include "hostile_controller.h"

namespace {

const SDLKey keys[] = {SDLK_ESCAPE, SDLK_RETURN, SDLK_UP,   SDLK_DOWN,   SDLK_LEFT, SDLK_RIGHT,
                       SDLK_SPACE,  SDLK_a,      SDLK_F1,   SDLK_F12,    SDLK_TAB,  SDLK_BACKSPACE,
                       SDLK_0,      SDLK_z,      SDLK_LAST, SDLK_UNKNOWN};

}  // namespace

double hostile_controller::next_frame() {
    // Gives 0 to 3 events a frame; poll_event counts pending down to 0.
    pending = static_cast<int>(events() % 4);
    return 1.0 / 30.0;
}

bool hostile_controller::poll_event(SDL_Event* event) {
    if (pending == 0) return false;
    --pending;
    *event = SDL_Event{};
    // Rolls 0–14 press a key and 15–29 release one. Rolls 30–64 move the mouse, 65–81 press a
    // button, 82–98 release one, and only 99 closes the window.
    const std::uint32_t roll = events() % 100;
    if (roll < 30) {
        event->type = roll < 15 ? SDL_KEYDOWN : SDL_KEYUP;
        event->key.keysym.sym = keys[events() % (sizeof keys / sizeof keys[0])];
        event->key.keysym.unicode = static_cast<Uint16>(events() % 300);
    } else if (roll < 65) {
        // Mostly inside the window, sometimes far outside it.
        const int spread = events() % 10 == 0 ? 100000 : 160;
        // With a spread of 160 this gives -20 to 299; with 100000 it gives -12500 to 187499.
        // Values below 0 or above 65535 wrap when cast to Uint16.
        mouse_x = static_cast<int>(events() % (2 * spread)) - spread / 8;
        mouse_y = static_cast<int>(events() % (2 * spread)) - spread / 8;
        event->type = SDL_MOUSEMOTION;
        event->motion.x = static_cast<Uint16>(mouse_x);
        event->motion.y = static_cast<Uint16>(mouse_y);
    } else if (roll < 99) {
        event->type = roll < 82 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        // Button numbers run from 1 to 5.
        event->button.button = static_cast<Uint8>(1 + events() % 5);
        event->button.x = static_cast<Uint16>(mouse_x);
        event->button.y = static_cast<Uint16>(mouse_y);
    } else {
        event->type = SDL_QUIT;
    }
    return true;
}

int hostile_controller::get_mouse_state(int* x, int* y) {
    if (x) *x = mouse_x;
    if (y) *y = mouse_y;
    return 0;
}

bool hostile_controller::get_key_state(int) {
    // Whatever the key, it reads as held one time in eight, and each query uses up a draw.
    return events() % 8 == 0;
}
