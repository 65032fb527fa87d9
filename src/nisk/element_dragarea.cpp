/*
 * Turns left presses over the area, left releases anywhere and Escape releases into script
 * callbacks. Its update does nothing, so the base update never runs for it.
 */
#include "nisk/element_dragarea.h"

#include "SDL.h"
#include "nisk/event.h"
#include "util/luahelp.h"

namespace nisk {

void element_dragarea::lua_init(lua_State* L) {
    filter_flag = luahelp_table_getboolean(L, "filter_flag", false);
}

void element_dragarea::update(double) {}

bool element_dragarea::notice(const event& e) {
    if (e.type == event_button_down && e.button == SDL_BUTTON_LEFT && mouseover)
        callback("clickdown");
    else if (e.type == event_button_up && e.button == SDL_BUTTON_LEFT)
        callback("clickup");
    else if (e.type == event_key_up && e.key == SDLK_ESCAPE)
        callback("key_escape");
    // Consumption ignores the event type, and the callbacks above run whether or not the event is
    // consumed.
    return filter_flag && mouseover;
}

}  // namespace nisk
