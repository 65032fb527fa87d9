// Lua bindings of the game functions for world and areas.
#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "lua.hpp"
#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "util/log.h"
#include "util/safe_name.h"
#include "util/strutil.h"
#include "util/to_int.h"
#include "world/area.h"

namespace game {

namespace {

// The C library's atoi (optional blanks and sign, leading digits), clamped to int instead
// of overflowing.
int leading_int(const std::string& text) {
    // strtoll skips leading blanks, takes an optional sign and stops at the first non-digit, so
    // "12abc" gives 12 and "" or "x" gives 0; an out-of-range value comes back at the long long
    // limits and is then clamped, so "99999999999" gives INT_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return value < INT_MIN ? INT_MIN : value > INT_MAX ? INT_MAX : int(value);
}

// An area folder name level_x_y: "ow" is level 0, "b" + n is -n, "h" + n is n.
bool read_area_tag(const std::string& entry, int tag[3]) {
    // Only names with exactly three underscore-separated pieces count, e.g. "b2_10_-4" splits into
    // "b2", "10" and "-4"; anything else is skipped without a report.
    const std::vector<std::string> pieces = split(entry, "_");
    if (pieces.size() != 3) return false;
    const std::string& level = pieces[0];
    if (level == "ow") {
        tag[2] = 0;
    } else if (!level.empty() && level[0] == 'b') {
        // The negation is done as a double because leading_int can return INT_MIN (e.g. for
        // "b-99999999999"), and negating that as an int would overflow; "b5" gives -5.
        tag[2] = to_int_clamped(-double(leading_int(level.substr(1))));
    } else if (!level.empty() && level[0] == 'h') {
        // The sign is kept as written, so "h3" gives 3, and "h" with no digits gives level 0 just
        // like "ow".
        tag[2] = leading_int(level.substr(1));
    } else {
        log_report('!', "script scan all area tags warning: unrecognized path ", entry,
                   ", not scanning");
        return false;
    }
    // x and y come from the second and third pieces, so "b2_10_-4" fills tag as {10, -4, -2}, the
    // order script_scan_all_area_tags publishes as x, y, z.
    tag[0] = leading_int(pieces[1]);
    tag[1] = leading_int(pieces[2]);
    return true;
}

}  // namespace

int script_open_world(lua_State* L) {
    // A world whose deletion is pending is not reopened, since it goes away when the running
    // script returns.
    if (cur_world && cur_world->is_delete_requested()) {
        log_report('*', "script open world fatal: the world is still being closed");
        return 0;
    }
    // The world is made only when none exists; an existing one is reused and just opened again
    // below.
    if (!cur_world) {
        log_report('-', "script open world: no world set, so creating it");
        cur_world = new world;
        cur_world->init(L);
    }
    cur_world->open();
    return 0;
}

int script_close_world(lua_State*) {
    log_report('-', "script close world: clearing world (", static_cast<const void*>(cur_world),
               ")");
    // A world running a script right now goes when that run returns.
    if (cur_world) cur_world->request_delete();
    return 0;
}

int script_world_save(lua_State*) {
    world* w = script_world();
    if (!w) {
        log_report('*', "script world save fatal: no world");
        return 0;
    }
    w->save();
    return 0;
}

int script_open_area(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // The size is read as plain numbers and checked only after conversion to int, so the report
    // line shows the values exactly as the script passed them.
    const double width = number_arg(L, 2);
    const double height = number_arg(L, 3);
    log_report('-', "script open area: opening ", name, ", size ", width, ", ", height);
    world* w = script_world();
    if (!w) {
        log_report('*', "script open area fatal: no world");
        return 0;
    }
    // The checks run in order: open already, unsafe name, name too long for saving, then size;
    // only the first failing one is reported.
    if (w->is_area_open(name)) {
        log_report('*', "script open area fatal: area ``", name, "'' is already open");
        return 0;
    }
    // The name becomes the folder "world/" + name.
    if (!is_safe_relative_name(name)) {
        log_report('*', "script open area fatal: area name ``", name,
                   "'' is not a safe folder name");
        return 0;
    }
    if (!area_name_fits(name)) {
        log_report('*', "script open area fatal: the files of an area name of ", name.size(),
                   " bytes could not be saved: with the working folder's path and a file name "
                   "of ",
                   max_path_component_bytes, " bytes its paths reach ", max_safe_name_bytes,
                   " bytes, or it holds a folder name over ", max_path_component_bytes, " bytes");
        return 0;
    }
    // Each side must end up between 1 and max_area_side, so a size of 0 by 10 or one side above
    // the limit opens nothing.
    const vecco<int, 2> size(to_int_clamped(width), to_int_clamped(height));
    if (size[0] < 1 || size[1] < 1 || size[0] > max_area_side || size[1] > max_area_side) {
        log_report('*', "script open area fatal: size ", size[0], ", ", size[1], " of area ``",
                   name, "'' is outside 1 to ", max_area_side);
        return 0;
    }
    // The new area is initialised with the script state and then handed to the world, which holds
    // it from here on.
    ref<area> made = mkref(new area);
    made->init(L, name, size);
    w->open_area(made);
    return 0;
}

int script_close_area(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script close area fatal: can't find area ``", name, "''");
        return 0;
    }
    script_world()->close_area(a);
    return 0;
}

int script_clean_areas(lua_State*) {
    world* w = script_world();
    if (!w) {
        log_report('*', "script clean areas fatal: no world");
        return 0;
    }
    w->clean_areas();
    return 0;
}

int script_is_area_open(lua_State* L) {
    const std::string name = text_arg(L, 1);
    world* w = script_world();
    // With no world this answers false instead of reporting, so scripts can test before opening.
    lua_pushboolean(L, w && w->is_area_open(name));
    return 1;
}

int script_set_area_neighbour(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script set area neighbour fatal: can't find area ``", name, "''");
        return 0;
    }
    const std::string side_word = text_arg(L, 2);
    // get_area_side turns the side word into an index and returns a negative value for a word it
    // doesn't know.
    const int side = get_area_side(side_word);
    if (side < 0) {
        log_report('*', "script set area neighbour fatal: uknown side type ``", side_word, "''");
        return 0;
    }
    // The neighbour is stored by name only; whether that area exists or is open is not checked
    // here.
    a->set_neighbour(side, text_arg(L, 3));
    return 0;
}

int script_set_cur_area(lua_State* L) {
    const std::string name = text_arg(L, 1);
    world* w = script_world();
    if (!w) {
        log_report('*', "script set cur area fatal: no world");
        return 0;
    }
    w->set_cur_area(name);
    return 0;
}

int script_get_cur_area(lua_State* L) {
    world* w = script_world();
    if (!w || !w->cur_area) {
        log_report('!', "script get cur area warning: no cur world or no cur area");
        // An empty string is pushed rather than nothing, so callers always get one string back,
        // even when the world is not set up.
        lua_pushstring(L, "");
        return 1;
    }
    lua_pushstring(L, w->cur_area->name.c_str());
    return 1;
}

int script_set_world_offset(lua_State* L) {
    const std::string name = text_arg(L, 1);
    // The offset parts are read as integers and only then stored as doubles, so offsets are always
    // whole numbers.
    const vecco<double, 3> offset(int_arg(L, 2), int_arg(L, 3), int_arg(L, 4));
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script set terrain world offset fatal: couldn't find area ``", name, "''");
        return 0;
    }
    a->set_world_offset(offset);
    return 0;
}

int script_copy_map_edge(lua_State* L) {
    const std::string source_name = text_arg(L, 1);
    const int source_side = int_arg(L, 2);
    const std::string destination_name = text_arg(L, 3);
    const int destination_side = int_arg(L, 4);
    const ref<area> source = script_find_area(source_name);
    if (!source) {
        log_report('*', "script copy map edge fatal: couldn't find source area ``", source_name,
                   "''");
        return 0;
    }
    const ref<area> destination = script_find_area(destination_name);
    if (!destination) {
        log_report('*', "script copy map edge fatal: couldn't find dest area ``", destination_name,
                   "''");
        return 0;
    }
    // Unlike set_area_neighbour, the sides arrive as raw integers and are passed on without
    // conversion or range checks here.
    script_world()->copy_map_edge(source, source_side, destination, destination_side);
    return 0;
}

int script_area_reload(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script area reload fatal: can't find area ``", name, "''");
        return 0;
    }
    a->reload();
    return 0;
}

int script_area_save(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script area save fatal: can't find area ``", name, "''");
        return 0;
    }
    a->save();
    return 0;
}

int script_area_save_table_version(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script area save table version fatal: can't find area ``", name, "''");
        return 0;
    }
    // The area's own result is returned to the script as a number.
    lua_pushnumber(L, a->save_table_version());
    return 1;
}

int script_area_restore_table_version(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script area restore table version fatal: can't find area ``", name, "''");
        return 0;
    }
    lua_pushnumber(L, a->restore_table_version());
    return 1;
}

int script_get_area_dir(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const ref<area> a = script_find_area(name);
    if (!a) {
        log_report('*', "script get area dir fatal: couldn't find area ``", name, "''");
        return 0;
    }
    // guarantee_area_dir returns the folder path, which is handed to the script as a string.
    lua_pushstring(L, a->guarantee_area_dir().c_str());
    return 1;
}

int script_scan_all_area_tags(lua_State* L) {
    // The result table is pushed first, so a missing or unreadable "world/" folder still yields an
    // empty table rather than nothing.
    lua_newtable(L);
    DIR* folder = opendir("world/");
    if (!folder) return 1;
    int n = 1;
    // Entries come in whatever order readdir gives them; n advances only for names read_area_tag
    // accepts, so the list stays dense from 1 with no holes.
    while (const dirent* entry = readdir(folder)) {
        int tag[3];
        if (!read_area_tag(entry->d_name, tag)) continue;
        lua_newtable(L);
        const char* const keys[3] = {"x", "y", "z"};
        for (int i = 0; i < 3; ++i) {
            lua_pushnumber(L, tag[i]);
            lua_setfield(L, -2, keys[i]);
        }
        // Stores the tag table under index n in the outer table and pops it, leaving the outer
        // table on top for the next entry.
        lua_rawseti(L, -2, n++);
    }
    closedir(folder);
    return 1;
}

int script_get_player_inside(lua_State* L) {
    world* w = script_world();
    const ref<area> current = w ? w->cur_area : ref<area>();
    if (!current) {
        log_report('*', "script get player inside fatal: no current area");
        return 0;
    }
    // Reads only the world's current area; no area name is taken from the script.
    lua_pushboolean(L, current->get_player_inside());
    return 1;
}

// The names scripts call; the null pair ends the list, as readers of luaL_Reg arrays expect.
const luaL_Reg api_world_functions[] = {
    {"open_area", script_open_area},
    {"close_area", script_close_area},
    {"clean_areas", script_clean_areas},
    {"is_area_open", script_is_area_open},
    {"set_area_neighbour", script_set_area_neighbour},
    {"set_cur_area", script_set_cur_area},
    {"get_cur_area", script_get_cur_area},
    {"copy_map_edge", script_copy_map_edge},
    {"set_world_offset", script_set_world_offset},
    {"area_reload", script_area_reload},
    {"area_save", script_area_save},
    {"area_save_table_version", script_area_save_table_version},
    {"area_restore_table_version", script_area_restore_table_version},
    {"open_world", script_open_world},
    {"close_world", script_close_world},
    {"scan_all_area_tags", script_scan_all_area_tags},
    {"get_area_dir", script_get_area_dir},
    {"world_save", script_world_save},
    {"get_player_inside", script_get_player_inside},
    {nullptr, nullptr},
};

}  // namespace game
