// Lua bindings of the game functions for terrain and block grids.
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lua.hpp"
#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "script/game_call.h"
#include "terrain/label_table.h"
#include "util/log.h"
#include "util/safe_name.h"
#include "world/area.h"

namespace game {

namespace {

// The current area of the script world, or empty after a report line naming the function.
ref<area> current_area(const char* who) {
    world* w = script_world();
    if (!w || !w->cur_area) {
        log_report('*', "script ", who, " fatal: no current area");
        return ref<area>();
    }
    return w->cur_area;
}

// Whether grid is still the grid of that name in the world's current area a.
bool is_current_grid(const ref<area>& a, const std::string& name, const ref<blockgrid>& grid) {
    const world* w = script_world();
    return w && w->cur_area.get() == a.get() && a->find_blockgrid(name).get() == grid.get();
}

// The area named by argument 1 for the functions that look it up before reading the rest.
area* named_area(lua_State* L, const char* who) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) log_report('*', "script ", who, " fatal: couldn't load area ``", name, "''");
    return a.get();
}

// Pushes a flat list x1, y1, x2, y2 ... of the cells in ascending order.
void push_cells(lua_State* L, const std::set<vecco<int, 2>>& cells) {
    // Areas are at most max_area_side tiles a side, so twice the count fits an int.
    lua_createtable(L, int(cells.size() * 2), 0);
    int k = 1;
    for (const vecco<int, 2>& c : cells) {
        lua_pushinteger(L, c[0]);
        lua_rawseti(L, -2, k++);
        lua_pushinteger(L, c[1]);
        lua_rawseti(L, -2, k++);
    }
}

// A name that becomes one file in the area's folder, short enough for the area to save it.
bool is_safe_file_name(const std::string& name) {
    return is_safe_relative_name(name) && name.find('/') == std::string::npos &&
           name.size() <= max_area_file_name_bytes;
}

blockgrid_script_calls protocol_calls() {
    blockgrid_script_calls calls;
    calls.begin = call_begin;
    calls.call = call;
    calls.end = call_end;
    return calls;
}

}  // namespace

namespace {

// Whether the area can take a terrain of that name: it is still the area of its name, has
// no terrain so named and room for one more. Otherwise the function's line is written.
bool takes_terrain(const ref<area>& a, const std::string& area_name,
                   const std::string& terrain_name) {
    if (!is_script_area(a)) {
        log_report('*', "script add terrain fatal: can't find area ``", area_name, "''");
        return false;
    }
    if (a->has_terrain(terrain_name)) {
        log_report('*', "script add terrain fatal: area ``", area_name, "'' already has terrain ``",
                   terrain_name, "''");
        return false;
    }
    if (a->terrains.size() >= size_t(max_area_terrains)) {
        log_report('*', "script add terrain fatal: area ``", area_name, "'' already has ",
                   max_area_terrains, " terrains, the most an area holds; ``", terrain_name,
                   "'' is not added");
        return false;
    }
    return true;
}

}  // namespace

int script_add_terrain(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string terrain_name = text_arg(L, 2);
    const ref<area> a = script_find_area(area_name);
    if (!takes_terrain(a, area_name, terrain_name)) return 0;
    // The name becomes the file "world/" + area + "/" + name + ".altimap".
    if (!is_safe_file_name(terrain_name)) {
        log_report('*', "script add terrain fatal: terrain name ``", terrain_name,
                   "'' is not a safe file name");
        return 0;
    }
    const ref<terrain> made = generate_terrain(a.get(), terrain_name, a->size[0], a->size[1], L);
    // Asked again: the description may have run a script that took the area away or added
    // the terrain.
    if (takes_terrain(a, area_name, terrain_name)) a->add_terrain(made);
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
    a->refresh_terrain_visibility();
    return 0;
}

int script_get_terrain_altitude(lua_State* L) {
    const std::string terrain_name = text_arg(L, 1);
    const int x = int_arg(L, 2);
    const int y = int_arg(L, 3);
    const ref<area> a = current_area("get terrain altitude");
    lua_pushnumber(L, a ? a->get_altitude(terrain_name, x, y) : 0.0);
    return 1;
}

int script_set_terrain_altitude(lua_State* L) {
    const std::string terrain_name = text_arg(L, 1);
    int x = 0, y = 0;
    double altitude = 0;
    // Altitudes are kept as floats: a double beyond them would be stored as an infinity.
    const char* who = "set terrain altitude";
    if (!finite_int_args(L, 2, who, {&x, &y}) ||
        !finite_arg(L, 4, who, altitude, std::numeric_limits<float>::max()))
        return 0;
    if (const ref<area> a = current_area(who)) a->set_altitude(terrain_name, x, y, altitude);
    return 0;
}

int script_get_top_terrain(lua_State* L) {
    area* a = named_area(L, "get top terrain");
    if (!a) return 0;
    const std::string name = a->get_top_terrain_name(int_arg(L, 2), int_arg(L, 3));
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
    push_cells(L, cells);
    return 1;
}

namespace {

// The table values of the description on top of the stack, each a block type; counting
// stops past the limit, so a huge description costs no more than the limit.
int described_block_types(lua_State* L) {
    if (!lua_istable(L, -1)) return 0;
    int count = 0;
    lua_pushnil(L);
    while (count <= max_block_types && lua_next(L, -2)) {
        count += lua_istable(L, -1) ? 1 : 0;
        lua_pop(L, 1);
    }
    if (count > max_block_types) lua_pop(L, 1);  // the key of the unfinished traversal
    return count;
}

}  // namespace

int script_add_blockgrid(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const std::string grid_name = text_arg(L, 2);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script add blockgrid fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    // The name becomes the file "world/" + area + "/" + name + ".stackmap".
    if (!is_safe_file_name(grid_name)) {
        log_report('*', "script add blockgrid fatal: grid name ``", grid_name,
                   "'' is not a safe file name");
        return 0;
    }
    if (a->find_blockgrid(grid_name)) {
        log_report('*', "script add blockgrid fatal: area ``", area_name,
                   "'' already has blockgrid ``", grid_name, "''");
        return 0;
    }
    if (described_block_types(L) > max_block_types) {
        log_report('*', "script add blockgrid fatal: the description of grid ``", grid_name,
                   "'' holds more than ", max_block_types, " block types; no grid is added");
        return 0;
    }
    const ref<blockgrid> made =
        generate_blockgrid(grid_name, a->size[0], a->size[1], L, protocol_calls());
    // Its description may have run a script that took the area away or added the grid.
    if (!is_script_area(a)) {
        log_report('*', "script add blockgrid fatal: couldn't find area ``", area_name, "''");
        return 0;
    }
    if (a->find_blockgrid(grid_name)) {
        log_report('*', "script add blockgrid fatal: area ``", area_name,
                   "'' already has blockgrid ``", grid_name, "''");
        return 0;
    }
    // Held: the grid's texture-offset calls while its stack map loads may close the area.
    a->add_blockgrid(made);
    return 0;
}

int script_blockgrid_push(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    int x = 0, y = 0;
    if (!finite_int_args(L, 2, "blockgrid push", {&x, &y})) return 0;
    const std::string type = text_arg(L, 4);
    if (const ref<area> a = current_area("blockgrid push")) a->push_block(grid, x, y, type);
    return 0;
}

int script_blockgrid_pop(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    int x = 0, y = 0;
    if (!finite_int_args(L, 2, "blockgrid pop", {&x, &y})) return 0;
    if (const ref<area> a = current_area("blockgrid pop")) a->pop_block(grid, x, y);
    return 0;
}

int script_blockgrid_copy(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!finite_int_args(L, 2, "blockgrid copy", {&x1, &y1, &x2, &y2})) return 0;
    if (const ref<area> a = current_area("blockgrid copy")) a->copy_block(grid, x1, y1, x2, y2);
    return 0;
}

int script_blockgrid_fill(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    int a1 = 0, b1 = 0, c1 = 0, d1 = 0;
    if (!finite_int_args(L, 2, "blockgrid fill", {&a1, &b1, &c1, &d1})) return 0;
    if (const ref<area> a = current_area("blockgrid fill")) a->fill_blocks(grid, a1, b1, c1, d1);
    return 0;
}

int script_blockgrid_get_stack(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    const int x = int_arg(L, 2), y = int_arg(L, 3);
    std::vector<std::string> names;
    if (const ref<area> a = current_area("blockgrid get stack")) a->get_stack(grid, x, y, names);
    lua_newtable(L);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        lua_rawseti(L, -2, int(i) + 1);
    }
    return 1;
}

int script_blockgrid_set_stack(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    int x = 0, y = 0;
    if (!finite_int_args(L, 2, "blockgrid set stack", {&x, &y})) return 0;
    std::vector<std::string> names;
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            // The value is a copy on the stack: converting it leaves the traversal key alone.
            if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                names.emplace_back(text, length);
            } else {
                log_line('!',
                         "script blockgrid set stack warning: encountered non-string element, "
                         "skipping");
            }
            lua_pop(L, 1);
        }
    }
    if (const ref<area> a = current_area("blockgrid set stack")) a->set_stack(grid, x, y, names);
    return 0;
}

int script_blockgrid_transform_loc(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = current_area("blockgrid transform loc");
    if (!a) return 0;
    const char* const missing = "script blockgrid transform loc fatal: can't find blockgrid ``";
    const ref<blockgrid> grid = a->find_blockgrid(name);
    if (!grid) {
        log_report('*', missing, name, "''");
        return 0;
    }
    const std::optional<std::vector<vecco<int, 2>>> destinations =
        ask_blockgrid_destinations(L, grid->width, grid->height, grid->script);
    if (!destinations) return 0;
    // The function may have closed the area, replaced the grid or left the world.
    if (!is_current_grid(a, name, grid)) {
        log_report('*', missing, name, "''");
        return 0;
    }
    a->move_blockgrid_stacks(grid, *destinations);
    return 0;
}

int script_blockgrid_get_fill_set(lua_State* L) {
    const std::string grid = text_arg(L, 1);
    const int x = int_arg(L, 2), y = int_arg(L, 3);
    std::set<vecco<int, 2>> cells;
    if (const ref<area> a = current_area("blockgrid get fill set"))
        a->get_fill_set(grid, x, y, cells);
    push_cells(L, cells);
    return 1;
}

int script_get_block_label(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script get step surface fatal: couldn't find area name ``", area_name,
                   "''");
        return 0;
    }
    const vecco<double, 3> p(number_arg_or(L, 2, 0), number_arg_or(L, 3, 0),
                             number_arg_or(L, 4, 0));
    const bool skip_air = flag_arg(L, 5);
    const blocklabel::label label = blocklabel::get_label(a->get_block_label(p, skip_air));
    lua_pushnumber(L, label.kind);
    lua_pushlstring(L, label.name.data(), label.name.size());
    return 2;
}

const luaL_Reg api_terrain_functions[] = {
    {"add_terrain", script_add_terrain},
    {"last_terrain_added", script_last_terrain_added},
    {"get_terrain_altitude", script_get_terrain_altitude},
    {"set_terrain_altitude", script_set_terrain_altitude},
    {"get_top_terrain", script_get_top_terrain},
    {"get_top_terrain_altitude", script_get_top_terrain_altitude},
    {"get_top_terrain_blocking", script_get_top_terrain_blocking},
    {"get_terrain_fill_set", script_get_terrain_fill_set},
    {"add_blockgrid", script_add_blockgrid},
    {"blockgrid_push", script_blockgrid_push},
    {"blockgrid_pop", script_blockgrid_pop},
    {"blockgrid_copy", script_blockgrid_copy},
    {"blockgrid_fill", script_blockgrid_fill},
    {"blockgrid_get_stack", script_blockgrid_get_stack},
    {"blockgrid_set_stack", script_blockgrid_set_stack},
    {"blockgrid_transform_loc", script_blockgrid_transform_loc},
    {"blockgrid_get_fill_set", script_blockgrid_get_fill_set},
    {"get_block_label", script_get_block_label},
    {nullptr, nullptr},
};

}  // namespace game
