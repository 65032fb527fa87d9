// Lua bindings of the game functions for places, triggers and requirements.
#include <set>
#include <string>
#include <vector>

#include "lua.hpp"
#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "util/log.h"
#include "world/place.h"
#include "world/trigger.h"

namespace game {

namespace {

// Reads arguments first, first + 1 and first + 2 as x, y and z.
vecco<double, 3> position_args(lua_State* L, int first) {
    return vecco<double, 3>(number_arg(L, first), number_arg(L, first + 1),
                            number_arg(L, first + 2));
}

// The place's tiles as {x, y, z} tables under keys 1, 2, 3 ...
void push_tile_list(lua_State* L, const place& p) {
    // The outer table is sized for every tile up front and each tile table for its three fields,
    // so filling them does not grow either.
    lua_createtable(L, int(p.tiles.size()), 0);
    for (size_t i = 0; i < p.tiles.size(); ++i) {
        lua_createtable(L, 0, 3);
        const char* const keys[3] = {"x", "y", "z"};
        for (int k = 0; k < 3; ++k) {
            lua_pushnumber(L, p.tiles[i][k]);
            lua_setfield(L, -2, keys[k]);
        }
        // Tiles keep the place's own order under keys from 1.
        lua_rawseti(L, -2, int(i + 1));
    }
}

// The area of that name; a missing one gets the line who + " fatal: " + missing + " ``" +
// name + "''", in the words each function's row gives.
ref<area> find_area_or_report(const std::string& area_name, const char* who,
                              const char* missing = "can't find area") {
    const ref<area> a = script_find_area(area_name);
    // Example: who "script add place" with the default words logs "script add place fatal: can't
    // find area ``name''".
    if (!a) log_report('*', who, " fatal: ", missing, " ``", area_name, "''");
    return a;
}

// A place of an area for the functions that change one; both misses are reported with
// the function's own words.
ref<place> find_area_place(const ref<area>& a, const std::string& place_name, const char* who) {
    // A missing area was already reported by find_area_or_report, so this returns empty with no
    // second line.
    if (!a) return ref<place>();
    const ref<place> p = a->find_place(place_name);
    if (!p) log_report('*', who, " fatal: can't find place ``", place_name, "''");
    return p;
}

}  // namespace

// Both names are read before the lookup, so an argument error comes before any report.
int script_add_trigger(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string trigger_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script add trigger");
    if (!a) return 0;
    // The trigger is made before it is added, because making it reads the Lua description, which
    // may run script code.
    const ref<trigger> made = generate_trigger(a.get(), trigger_name, L);
    // Its description may have run a script that took the area away.
    if (!is_script_area(a)) {
        made->close();  // never added, so never left open
        log_report('*', "script add trigger fatal: can't find area ``", area_name, "''");
        return 0;
    }
    // Only an area still found under its name takes the trigger.
    a->add_trigger(made);
    return 0;
}

int script_del_trigger(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string trigger_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script del trigger");
    if (!a) return 0;
    // The trigger must be found in this area; del_trigger is only given one the area holds.
    const ref<trigger> t = a->find_trigger(trigger_name);
    if (!t) {
        log_report('*', "script del trigger fatal: can't find trigger ``", trigger_name, "''");
        return 0;
    }
    a->del_trigger(t);
    return 0;
}

int script_scan_event_triggers(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string sprite_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script scan effect triggers", "no area");
    if (!a) return 0;
    const ref<sprite> s = a->find_sprite(sprite_name);
    if (!s) {
        log_report('*', "script scan effect triggers fatal: no sprite ``", sprite_name, "''");
        return 0;
    }
    // A std::set gathers each event type once and in sorted order, so the list has no duplicates
    // and keys 1 to n.
    std::set<std::string> event_types;
    a->scan_event_triggers(s, event_types);
    lua_createtable(L, int(event_types.size()), 0);
    int i = 0;
    for (const std::string& type : event_types) {
        lua_pushlstring(L, type.data(), type.size());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int script_add_place(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string place_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script add place");
    if (!a) return 0;
    // The length is checked before any place is built, so a refused name leaves the area
    // unchanged.
    if (place_name.size() > max_place_name_length) {
        log_report('*', "script add place fatal: a place name of ", place_name.size(),
                   " bytes is longer than ", max_place_name_length, "; no place is added");
        return 0;
    }
    // The place is named by init before add_place, so it is added already named.
    ref<place> made = mkref(new place);
    made->init(place_name);
    a->add_place(made);
    return 0;
}

int script_del_place(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string place_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script del place");
    if (!a) return 0;
    const ref<place> p = find_area_place(a, place_name, "script del place");
    // A missing place has already been reported by find_area_place.
    if (p) a->del_place(p);
    return 0;
}

namespace {

// set_place_tile and fill_place_tiles: area, place, x, y, z and the add flag, all read before
// the lookups, then the place's operation.
int change_place_tiles(lua_State* L, const char* who,
                       void (place::*change)(const vecco<double, 3>&, bool)) {
    // Reading every argument first means a bad one raises its Lua error before any lookup or
    // report.
    const std::string area_name = text_arg(L, 1);
    const std::string place_name = text_arg(L, 2);
    const vecco<double, 3> position = position_args(L, 3);
    const bool add = flag_arg(L, 6);
    // A missing area yields an empty ref, which find_area_place passes through with no second
    // report.
    const ref<place> p = find_area_place(find_area_or_report(area_name, who), place_name, who);
    // Calls set_tile or fill_tiles on the place through the member pointer, with the position and
    // add flag read above.
    if (p) (p.get()->*change)(position, add);
    return 0;
}

}  // namespace

int script_set_place_tile(lua_State* L) {
    return change_place_tiles(L, "script set place tile", &place::set_tile);
}

int script_fill_place_tiles(lua_State* L) {
    return change_place_tiles(L, "script fill place tiles", &place::fill_tiles);
}

int script_set_place_render(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string text = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script set place render", "no area");
    if (!a) return 0;
    // Replaces the area's render text whole; an empty string is stored as given.
    a->place_render = text;
    return 0;
}

int script_get_places(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = find_area_or_report(area_name, "script get places");
    if (!a) return 0;
    lua_newtable(L);
    // The result is keyed by place name, each value its tile list; two places of one name leave
    // only the later one's tiles.
    for (const ref<place>& p : a->places) {
        lua_pushlstring(L, p->name.data(), p->name.size());
        push_tile_list(L, *p);
        // Key at -2 and tile list at -1 go into the result at -3, popping both.
        lua_rawset(L, -3);
    }
    return 1;
}

int script_get_place(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string place_name = text_arg(L, 2);
    const ref<area> a = find_area_or_report(area_name, "script get place");
    if (!a) return 0;
    const ref<place> p = a->find_place(place_name);
    if (!p) {
        log_report('*', "script get place fatal: can't find place ``", place_name, "'' in area ``",
                   area_name, "''");
        return 0;
    }
    // Returns the same tile list shape as each value of get_places.
    push_tile_list(L, *p);
    return 1;
}

int script_check_place(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = find_area_or_report(area_name, "script check place", "couldn't load area");
    if (!a) return 0;
    // The place name is read only after the area is found, so a missing area returns before
    // argument 2 is checked.
    const std::string place_name = text_arg(L, 2);
    const ref<place> p = a->find_place(place_name);
    if (!p) {
        log_report('*', "script check place fatal: couldn't find place ``", place_name,
                   "'' on area ``", area_name, "''");
        return 0;
    }
    // Off the place's tiles the result is nothing rather than false, so a script sees nil.
    if (!p->is_on_tile(position_args(L, 3))) return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int script_detect_place(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = find_area_or_report(area_name, "int game::script_detect_place(lua_State*)");
    if (!a) return 0;
    // Nothing is returned when detect_place finds no place for the position.
    const ref<place> p = a->detect_place(position_args(L, 2));
    if (!p) return 0;
    lua_pushlstring(L, p->name.data(), p->name.size());
    return 1;
}

int script_add_req(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = find_area_or_report(area_name, "script add req");
    if (!a) return 0;
    // The requirement name is read after the area lookup, so with a missing area argument 2 is
    // never checked.
    a->area_reqs.insert(text_arg(L, 2));
    return 0;
}

int script_del_req(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = find_area_or_report(area_name, "script del req");
    if (!a) return 0;
    const std::string req = text_arg(L, 2);
    // erase returns how many were removed, so zero means the name was not there and gets a report.
    if (!a->area_reqs.erase(req)) {
        log_report('*', "script del req fatal: can't find req ``", req, "'' on area ``", area_name,
                   "''");
    }
    return 0;
}

const luaL_Reg api_places_functions[] = {
    {"add_trigger", script_add_trigger},
    {"del_trigger", script_del_trigger},
    {"scan_event_triggers", script_scan_event_triggers},
    {"add_place", script_add_place},
    {"del_place", script_del_place},
    {"set_place_tile", script_set_place_tile},
    {"fill_place_tiles", script_fill_place_tiles},
    {"set_place_render", script_set_place_render},
    {"get_places", script_get_places},
    {"get_place", script_get_place},
    {"check_place", script_check_place},
    {"detect_place", script_detect_place},
    {"add_req", script_add_req},
    {"del_req", script_del_req},
    {nullptr, nullptr},
};

}  // namespace game
