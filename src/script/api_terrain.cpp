// Lua bindings of the game functions for terrain and block grids.
#include <set>
#include <string>

#include "lua.hpp"
#include "script/api.h"
#include "script/api_lookup.h"
#include "script/args.h"
#include "util/log.h"
#include "util/safe_name.h"
#include "world/area.h"

namespace game {

namespace {

// The current area of the script world, or null after a report line naming the function.
area* current_area(const char* who) {
    // A missing script world and a world with no current area are reported the same way, and both
    // give null.
    world* w = script_world();
    if (!w || !w->cur_area) {
        log_report('*', "script ", who, " fatal: no current area");
        return nullptr;
    }
    return w->cur_area.get();
}

// The area named by argument 1 for the functions that look it up before reading the rest.
area* named_area(lua_State* L, const char* who) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    // Returns null after the report when the name is unknown; the callers then return no value to
    // Lua.
    if (!a) log_report('*', "script ", who, " fatal: couldn't load area ``", name, "''");
    return a.get();
}

}  // namespace

int script_add_terrain(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string terrain_name = text_arg(L, 2);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script add terrain fatal: can't find area ``", area_name, "''");
        return 0;
    }
    // An existing name is reported and refused, so no area ends up with two terrains of one name.
    if (a->has_terrain(terrain_name)) {
        log_report('*', "script add terrain fatal: area ``", area_name, "'' already has terrain ``",
                   terrain_name, "''");
        return 0;
    }
    // The name becomes the file "world/" + area + "/" + name + ".altimap".
    if (!is_safe_relative_name(terrain_name) || terrain_name.find('/') != std::string::npos) {
        log_report('*', "script add terrain fatal: terrain name ``", terrain_name,
                   "'' is not a safe file name");
        return 0;
    }
    // The new terrain is sized to the whole area, size[0] by size[1] tiles.
    a->add_terrain(generate_terrain(a.get(), terrain_name, a->size[0], a->size[1], L));
    return 0;
}

int script_last_terrain_added(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "int game::script_last_terrain_added(lua_State*) fatal: can't find area ``",
                   area_name, "''");
        return 0;
    }
    // Only refreshes visibility; it adds no terrain and returns no value to Lua.
    a->refresh_terrain_visibility();
    return 0;
}

int script_get_terrain_altitude(lua_State* L) {
    const std::string terrain_name = text_arg(L, 1);
    const int x = int_arg(L, 2);
    const int y = int_arg(L, 3);
    // These two take the current area, not a named one: the terrain name is argument 1 and there
    // is no area argument.
    area* a = current_area("get terrain altitude");
    // Without a current area it pushes 0 after the report, so Lua always gets a number, unlike the
    // named-area queries, which then return nothing.
    lua_pushnumber(L, a ? a->get_altitude(terrain_name, x, y) : 0.0);
    return 1;
}

int script_set_terrain_altitude(lua_State* L) {
    const std::string terrain_name = text_arg(L, 1);
    const int x = int_arg(L, 2);
    const int y = int_arg(L, 3);
    const double altitude = number_arg(L, 4);
    // Without a current area nothing is written beyond the report.
    if (area* a = current_area("set terrain altitude"))
        a->set_altitude(terrain_name, x, y, altitude);
    return 0;
}

int script_get_top_terrain(lua_State* L) {
    // named_area reads argument 1; the tile coordinates come from arguments 2 and 3 only once the
    // area is found.
    area* a = named_area(L, "get top terrain");
    if (!a) return 0;
    const std::string name = a->get_top_terrain_name(int_arg(L, 2), int_arg(L, 3));
    // Pushed with its length, so an empty name comes back as an empty string rather than nil.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int script_get_top_terrain_altitude(lua_State* L) {
    area* a = named_area(L, "get top terrain altitude");
    if (!a) return 0;
    lua_pushnumber(L, a->get_top_terrain_altitude(int_arg(L, 2), int_arg(L, 3)));
    return 1;
}

int script_get_top_terrain_blocking(lua_State* L) {
    area* a = named_area(L, "get top terrain blocking");
    if (!a) return 0;
    lua_pushboolean(L, a->get_top_terrain_blocking(int_arg(L, 2), int_arg(L, 3)));
    return 1;
}

int script_get_terrain_fill_set(lua_State* L) {
    area* a = named_area(L, "get terrain fill set");
    if (!a) return 0;
    std::set<vecco<int, 2>> cells;
    a->get_terrain_fill_set(int_arg(L, 2), int_arg(L, 3), cells);
    // Areas are at most 4096 x 4096 tiles, so twice the count fits an int.
    lua_createtable(L, int(cells.size() * 2), 0);
    int k = 1;
    // Cells come out flat as x1, y1, x2, y2 and so on, in the set's order: cells (5, 6) and (3, 4)
    // give {3, 4, 5, 6} when (3, 4) orders first.
    for (const vecco<int, 2>& c : cells) {
        lua_pushinteger(L, c[0]);
        lua_rawseti(L, -2, k++);
        lua_pushinteger(L, c[1]);
        lua_rawseti(L, -2, k++);
    }
    return 1;
}

// Maps each Lua name to its binding; the null pair ends the list.
const luaL_Reg api_terrain_functions[] = {
    {"add_terrain", script_add_terrain},
    {"last_terrain_added", script_last_terrain_added},
    {"get_terrain_altitude", script_get_terrain_altitude},
    {"set_terrain_altitude", script_set_terrain_altitude},
    {"get_top_terrain", script_get_top_terrain},
    {"get_top_terrain_altitude", script_get_top_terrain_altitude},
    {"get_top_terrain_blocking", script_get_top_terrain_blocking},
    {"get_terrain_fill_set", script_get_terrain_fill_set},
    {nullptr, nullptr},
};

}  // namespace game
