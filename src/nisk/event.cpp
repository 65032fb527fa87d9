/*
 * Translates one SDL event into the toolkit's own event. Key presses and releases, mouse motion
 * and mouse buttons each fill only their own fields, and motion positions go through the screen
 * geometry into view pixels.
 */
#include "nisk/event.h"

#include "render/screen_geometry.h"

namespace nisk {

namespace {

// Window pixels become view pixels through the shared screen geometry; z is always 0.
vecco<double, 3> view_position(int window_x, int window_y) {
    const vecco<int, 2> at = screen.window_to_view(window_x, window_y);
    return vecco<double, 3>(at[0], at[1], 0);
}

}  // namespace

void event::init(const SDL_Event* e) {
    // A null event leaves every field as it was.
    if (!e) return;
    switch (e->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            type = e->type == SDL_KEYDOWN ? event_key_down : event_key_up;
            // The keypad's Enter works wherever Return does.
            key = e->key.keysym.sym == SDLK_KP_ENTER ? SDLK_RETURN : e->key.keysym.sym;
            unicode = e->key.keysym.unicode;
            break;
        case SDL_MOUSEMOTION:
            type = event_motion;
            pos = view_position(e->motion.x, e->motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            type = e->type == SDL_MOUSEBUTTONDOWN ? event_button_down : event_button_up;
            button = e->button.button;
            break;
        default:
            break;
    }
}

}  // namespace nisk
