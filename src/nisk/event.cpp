#include "nisk/event.h"

#include "shell/globals.h"

namespace nisk {

void event::init(const SDL_Event* e) {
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
            pos = vecco<double, 3>(e->motion.x - screen_offset_x, e->motion.y - screen_offset_y, 0);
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
