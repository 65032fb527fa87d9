/*
 * Waits for the named previous area to exist and then counts the transition's time down; a missing
 * area, or no lookup at all, ends the transition at once with a report line.
 */
#include "render/trans_slide.h"

#include "util/log.h"
#include "util/luahelp.h"

void trans_slide::lua_init(lua_State* L) {
    prev_area_name = luahelp_table_getstring(L, "prev_area_name", "");
    offset = luahelp_table_getrpos(L, "offset", vecco<double, 3>(0, 0, 0));
    time = luahelp_table_getnumber(L, "time", 10.0);
    remaining = time;
    state = looking_for_area;
}

void trans_slide::update(double dt) {
    if (state == looking_for_area) {
        if (!area_exists || !area_exists(prev_area_name)) {
            log_report('*', "trans_slide update fatal: couldn't find area ``", prev_area_name,
                       "''");
            state = finished;
            return;
        }
        state = running;
    }
    if (state != running) return;
    // Counts down from the full time read in lua_init: with time 10 and dt 0.02 it finishes after
    // about 500 updates.
    remaining -= dt;
    if (remaining <= 0) state = finished;
}
