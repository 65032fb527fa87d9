/*
 * Gathers the C functions of the game's binding tables under the fixed list of game function names
 * and installs them as Lua globals. index_bindings walks every table entry once, keeps the first
 * binding of each listed name and turns every other case into a problem text.
 * missing_game_functions and binding_problems rebuild that index on each call rather than keep it.
 * register_callbacks keeps the state, registers the globals, creates LIB, runs the libraries and
 * hands get_error to keep_error_handler, in that order.
 */
#include "script_api/game.h"

#include <map>
#include <set>

#include "script_api/api.h"
#include "script/protected_call.h"
#include "script/game_include.h"
#include "util/log.h"
#include "util/lua_main_state.h"

namespace game {

namespace {

// Each table ends at an entry whose name is null, which is where the inner loop of index_bindings
// stops; a name bound in two tables is kept from the earlier table in this order.
const luaL_Reg* const binding_tables[] = {
    api_host_functions,         api_random_functions,  api_control_functions,
    api_presentation_functions, api_sprites_functions, api_world_functions,
    api_terrain_functions,      api_places_functions,  api_paths_functions,
    api_simulations_functions,
};

// Run by register_callbacks in this order, after the game globals and LIB exist.
const char* const library_names[] = {"std",   "rn",      "debug",  "class", "matrix",
                                     "color", "memoize", "bitops", "crc32"};

// functions holds one binding per listed name; problems holds one text per rejected table entry,
// in table order.
struct binding_index {
    std::map<std::string_view, lua_CFunction> functions;
    std::vector<std::string> problems;
};

// The checks go in order, so an entry gets at most one problem: an unlisted name, then a null
// function, then a name already taken. emplace never overwrites, so the first binding wins: a name
// bound in both the host and the world tables keeps the host function and reports the world one.
binding_index index_bindings() {
    binding_index index;
    // A set, so each table entry is checked against the list without a linear scan; its views
    // point into the static list, which outlives it.
    const std::set<std::string_view> listed(game_function_names().begin(),
                                            game_function_names().end());
    for (const luaL_Reg* table : binding_tables) {
        for (const luaL_Reg* entry = table; entry->name; ++entry) {
            std::string_view name = entry->name;
            if (!listed.count(name)) {
                index.problems.push_back("``" + std::string(name) + "'' is not a game function");
            } else if (!entry->func) {
                index.problems.push_back("``" + std::string(name) + "'' has no function");
            } else if (!index.functions.emplace(name, entry->func).second) {
                index.problems.push_back("``" + std::string(name) + "'' is bound twice");
            }
        }
    }
    return index;
}

}  // namespace

// Built once on first call and kept for the program's life, so string_views taken from it stay
// valid; this order is the registration order.
const std::vector<std::string_view>& game_function_names() {
    static const std::vector<std::string_view> names = {
        "lib",
        "include",
        "dofile",
        "RN",
        "RN_push_stream",
        "RN_pop_stream",
        "open_area",
        "close_area",
        "clean_areas",
        "is_area_open",
        "set_area_neighbour",
        "add_sprite",
        "del_sprite",
        "transfer_sprite",
        "has_sprite",
        "set_face_angle",
        "set_mover",
        "set_renderable",
        "set_soundable",
        "clear_soundable",
        "is_soundable_finished",
        "raw_play_sound",
        "set_pick",
        "set_layer",
        "add_step_soundable_profile_layer",
        "set_step_soundable_profile",
        "set_playmode",
        "set_cur_area",
        "get_cur_area",
        "set_cur_track",
        "clear_cur_track",
        "warp_camera",
        "set_camera_shaking",
        "add_terrain",
        "last_terrain_added",
        "get_terrain_altitude",
        "set_terrain_altitude",
        "get_top_terrain",
        "get_top_terrain_altitude",
        "get_top_terrain_blocking",
        "get_terrain_fill_set",
        "WARN",
        "add_trigger",
        "del_trigger",
        "scan_event_triggers",
        "add_place",
        "del_place",
        "set_place_tile",
        "fill_place_tiles",
        "set_place_render",
        "get_places",
        "get_place",
        "check_place",
        "detect_place",
        "get_place_node",
        "add_blockgrid",
        "blockgrid_push",
        "blockgrid_pop",
        "blockgrid_copy",
        "blockgrid_get_stack",
        "blockgrid_set_stack",
        "blockgrid_transform_loc",
        "blockgrid_fill",
        "blockgrid_get_fill_set",
        "sense_barrier",
        "is_solid",
        "refresh_shadows",
        "copy_map_edge",
        "set_world_offset",
        "inc_barrier",
        "dec_barrier",
        "get_drop_altitude",
        "get_placement_altitude",
        "get_sprite_particle",
        "set_sprite_particle",
        "sprite_point_distance",
        "sprite_sprite_distance",
        "get_sprite_bounding_box",
        "set_sprite_event_filter_counter",
        "set_clear_color",
        "area_reload",
        "area_save",
        "area_save_table_version",
        "area_restore_table_version",
        "area_check_path_step",
        "area_build_path",
        "world_build_path",
        "get_daytime_hour",
        "advance_daytime_hour",
        "set_daytime_rate",
        "get_game_elapsed",
        "set_game_elapsed",
        "get_game_day",
        "pick_sprite",
        "open_world",
        "close_world",
        "scan_all_area_tags",
        "add_req",
        "del_req",
        "play_sound",
        "is_voice_done",
        "stop_voice",
        "get_step_sample",
        "get_color_swatch",
        "spotlight_sprites",
        "world_get_node",
        "darken_sky",
        "set_sky_wind",
        "set_sky_color_images",
        "add_lenseffect",
        "del_lenseffect",
        "has_lenseffect",
        "get_camera_center",
        "get_block_label",
        "save_table",
        "load_table",
        "get_area_dir",
        "exit",
        "tracer_dump",
        "tracer_count",
        "clear_caches",
        "world_save",
        "set_trans",
        "is_trans",
        "get_player_inside",
        "add_simulation",
        "del_simulation",
        "get_simulation_state",
        "add_story_lenseffect",
        "del_story_lenseffect",
        "set_story_show_sky_flag",
        "reset_game",
        "reload_game",
        "push_song",
        "pop_song",
        "clear_songs",
        "set_music_mute",
        "track_usage_keyword",
        "track_usage_clickobject",
        "get_saveslots",
        "load_saveslot",
        "get_saveslot_data",
        "save_saveslot",
        "del_saveslot",
        "is_development_version",
        "is_cloudsonly",
        "has_tweak",
        "get_usage_email",
        "set_usage_email",
        "get_automap_fill",
        "set_automapper",
        "get_automapper_rep",
        "get_key_state",
        "get_option",
        "set_option",
        "set_mixer_sample_rate",
    };
    return names;
}

// Keeps the list order; a name whose only binding was rejected, for instance for a null function,
// counts as missing too.
std::vector<std::string> missing_game_functions() {
    binding_index index = index_bindings();
    std::vector<std::string> missing;
    for (std::string_view name : game_function_names()) {
        if (!index.functions.count(name)) missing.emplace_back(name);
    }
    return missing;
}

// The problems in the order of binding_tables and their entries; empty when every entry is listed,
// has a function and is bound once.
std::vector<std::string> binding_problems() {
    return index_bindings().problems;
}

void register_callbacks(lua_State* L) {
    // First: the libraries below may already make objects that keep the state.
    keep_main_lua_state(L);
    // Each problem is logged and its entry skipped; nothing stops registration.
    binding_index index = index_bindings();
    for (const std::string& problem : index.problems) {
        log_line('!', "game register callbacks warning: " + problem + ", not registered");
    }
    // Registered in list order; a name without a binding stays unset (or keeps what the
    // standard libraries put there) rather than getting a stand-in that pretends to work.
    // Globals are set raw: nothing is protected here for a metamethod to raise in.
    for (std::string_view name : game_function_names()) {
        auto found = index.functions.find(name);
        if (found == index.functions.end()) continue;
        lua_pushlstring(L, name.data(), name.size());
        lua_pushcfunction(L, found->second);
        // rawset pops both the name and the function, so the stack is back where it was after each
        // round.
        lua_rawset(L, LUA_GLOBALSINDEX);
    }

    // A new empty table replaces any LIB global before the libraries are run.
    lua_pushliteral(L, "LIB");
    lua_newtable(L);
    lua_rawset(L, LUA_GLOBALSINDEX);

    for (const char* name : library_names) lib(L, name);

    // A failed lookup pushes nothing, so nil is pushed instead: the stack then always grows by
    // exactly one value, which keep_error_handler is given.
    if (protected_get_field(L, LUA_GLOBALSINDEX, "get_error") == LUA_TNONE) lua_pushnil(L);
    keep_error_handler(L);
    log_report('-', "set error fn id: ", call_error_fn_id);
}

}  // namespace game
