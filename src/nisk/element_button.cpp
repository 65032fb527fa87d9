/*
 * Reads the button's pictures, shortcut keys and sounds from its description, and keeps the size
 * matched to the up picture when auto-sizing. notice turns key and left-button events into the two
 * pressed flags and the "pressed" callback. render reads those flags together with the mouse-over
 * flag to choose which picture to draw. The flags change only in notice, so the picture shown
 * follows the last events received.
 */
#include "nisk/element_button.h"

#include "nisk/event.h"
#include "util/key_names.h"
#include "util/luahelp.h"

namespace nisk {

namespace {

// Any non-empty name sets the key; a name the key table does not know gives its code for
// unknown names, 0.
void read_shortcut(lua_State* L, const char* key, bool& set, int& code) {
    // An absent or empty name returns at once and leaves the flag and code as they were, which are
    // false and 0 for a new button.
    const std::string name = luahelp_table_getstring(L, key, "");
    if (name.empty()) return;
    sdl_key_names_init();
    code = get_sdl_key_from_key_name(name);
    set = true;
}

}  // namespace

void element_button::lua_init(lua_State* L) {
    auto_size = luahelp_table_getboolean(L, "auto_size", false);
    up_renderable = generate_renderable_from_table(this, L, "up_renderable");
    down_renderable = generate_renderable_from_table(this, L, "down_renderable");
    over_renderable = generate_renderable_from_table(this, L, "over_renderable");
    read_shortcut(L, "shortcut_key", shortcut_key_set, shortcut_key);
    read_shortcut(L, "shortcut_key1", shortcut_key1_set, shortcut_key1);
    over_sound = generate_sound_from_table(L, "over_sound");
    pressed_sound = generate_sound_from_table(L, "pressed_sound");
    // Runs one update with no elapsed time so that an auto-sized button takes its picture's size
    // before it is first laid out. This also runs the base update once.
    update(0.0);
}

void element_button::update(double dt) {
    if (auto_size && up_renderable) size = up_renderable->compute_size();
    element::update(dt);
}

bool element_button::is_shortcut(int key) const {
    return (shortcut_key_set && key == shortcut_key) || (shortcut_key1_set && key == shortcut_key1);
}

bool element_button::notice(const event& e) {
    switch (e.type) {
        case event_key_down:
            if (!is_shortcut(e.key)) return false;
            key_pressed = true;
            return true;
        case event_key_up:
            // A release that was not preceded by a shortcut press is passed on. key_pressed is one
            // flag shared by both shortcut keys.
            if (!is_shortcut(e.key) || !key_pressed) return false;
            key_pressed = false;
            callback("pressed");
            return true;
        case event_button_down:
            if (e.button != SDL_BUTTON_LEFT || !mouseover) return false;
            mouse_pressed = true;
            return true;
        // The callback and sound depend only on whether the release happens over the button.
        // Whether the event is consumed depends on whether the press began here. A press elsewhere
        // that is released over the button still calls "pressed", but the event goes on to others.
        case event_button_up: {
            if (e.button != SDL_BUTTON_LEFT) return false;
            const bool was_pressed = mouse_pressed;
            mouse_pressed = false;
            if (mouseover) {
                if (pressed_sound) pressed_sound->play();
                callback("pressed");
            }
            return was_pressed;
        }
        case event_mouse_entered:
            if (over_sound) over_sound->play();
            return false;
        default:
            return false;
    }
}

void element_button::render() {
    // Each state falls back to the next picture when its own is missing: down, then over, then up.
    // A press that has slid off the button shows over or up again.
    if (((mouse_pressed && mouseover) || key_pressed) && down_renderable) {
        down_renderable->render();
        return;
    }
    if (mouseover && over_renderable) {
        over_renderable->render();
        return;
    }
    if (up_renderable) up_renderable->render();
}

}  // namespace nisk
