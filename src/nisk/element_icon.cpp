/*
 * Wraps one renderable: lua_init builds it, update advances it and copies its size when
 * auto-sizing, render draws it, and control passes maps to it.
 */
#include "nisk/element_icon.h"

#include "SDL.h"
#include "nisk/event.h"
#include "util/luahelp.h"

namespace nisk {

void element_icon::lua_init(lua_State* L) {
    auto_size = luahelp_table_getboolean(L, "auto_size", false);
    renderable = generate_renderable_from_table(this, L, "renderable");
    clickable = luahelp_table_getboolean(L, "clickable", false);
}

void element_icon::update(double dt) {
    if (!renderable) return;
    renderable->update(dt);
    if (auto_size) size = renderable->compute_size();
    element::update(dt);
}

bool element_icon::notice(const event& e) {
    // A non-clickable icon passes every event on. A clickable one consumes only left presses over
    // it.
    if (e.type != event_button_down || e.button != SDL_BUTTON_LEFT || !mouseover || !clickable)
        return false;
    callback("clicked");
    return true;
}

void element_icon::render() {
    if (renderable) renderable->render();
}

void element_icon::control(const std::map<std::string, std::string>& m) {
    // The whole map goes to the renderable unread, whatever its type.
    if (renderable) renderable->control(m);
}

}  // namespace nisk
