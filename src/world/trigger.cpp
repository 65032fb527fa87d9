/*
 * Builds a trigger from a Lua description table, gives it an empty table in its area's script
 * state, and tests positions and sprites against its region. generate_trigger creates and
 * initialises in one call. close only clears parent, and the destructor warns when that never
 * happened, so close must come before the last handle is dropped. identify rejects a null sprite,
 * then a non-player under player_only, then a sprite without a body, and only then asks
 * identify_pos.
 */
#include "world/trigger.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "world/area.h"
#include "world/sprite.h"

trigger::~trigger() {
    if (parent) log_report('!', "trigger dtor warning: trigger ``", name, "'' still open");
}

ref<trigger> generate_trigger(area* owner, const std::string& trigger_name, lua_State* L) {
    ref<trigger> made = mkref(new trigger);
    made->init(owner, trigger_name, L);
    return made;
}

void trigger::init(area* owner, const std::string& trigger_name, lua_State* L) {
    parent = owner;
    name = trigger_name;
    // Absent keys give an empty event type and a trigger open to every sprite.
    event_type = luahelp_table_getstring(L, "event_type", "");
    player_only = luahelp_table_getboolean(L, "player_only", false);
    // The scripts keep their own state of the trigger there; the engine never reads it.
    if (owner && owner->push_script_field("triggers", "trigger init", true)) {
        luahelp_table_setnewtable(owner->lua_state, name);
        lua_pop(owner->lua_state, 1);
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    // An absent "type" key reads as the empty string, so it also lands in the warning branch
    // below.
    if (word == "none") {
        type = type_none;
    } else if (word == "box") {
        type = type_box;
        ulc = luahelp_table_getrpos(L, "ulc", vecco<double, 3>());
        brc = luahelp_table_getrpos(L, "brc", vecco<double, 3>());
    } else if (word == "tile") {
        type = type_tile;
        center = luahelp_table_getrpos(L, "center", vecco<double, 3>());
    } else {
        log_report('!', "trigger init warning: unknown type ``", word, "''");
        // type_none never matches in identify_pos, so a misspelt type leaves a trigger that never
        // fires.
        type = type_none;
    }
}

void trigger::close() {
    if (!parent) {
        // A second close only logs; parent stays null.
        log_report('*', "trigger close fatal: trigger ``", name, "'' isn't open");
        return;
    }
    parent = nullptr;
}

bool trigger::identify_pos(const vecco<double, 3>& p) const {
    switch (type) {
        case type_box:
            // Inclusive on all four edges, altitude ignored: with ulc (2,3) and brc (4,5), the
            // point (4,5,9) is inside. If ulc exceeds brc on an axis, nothing matches.
            return ulc[0] <= p[0] && p[0] <= brc[0] && ulc[1] <= p[1] && p[1] <= brc[1];
        case type_tile:
            // With center (3.5,7.2,2), the point (3.9,7.0,2.5) is inside, but (4.0,7.0,2) and
            // (3.9,7.0,2.6) are not.
            return std::floor(p[0]) == std::floor(center[0]) &&
                   std::floor(p[1]) == std::floor(center[1]) && std::fabs(p[2] - center[2]) <= 0.5;
        default:
            return false;
    }
}

bool trigger::identify(const sprite* s) const {
    if (!s) return false;
    // The name is tested before the body, so a bodiless non-player is refused by either check.
    if (player_only && s->name != "player") return false;
    if (!s->body) return false;
    return identify_pos(s->body->p);
}
