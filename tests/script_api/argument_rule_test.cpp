// Every registered game function reads its arguments by the one rule: a text argument takes
// a number as its text form and raises Lua's argument error for any other type, a plain
// number reads anything unconvertible as 0, a number with a default raises for a present
// value that is no number, and flags, description tables and free values take anything.
// One row per function; each argument position is probed with a wrong value while the
// arguments before it are valid and name an area "n" holding a sprite "n" ("n" is also a
// side word), so that functions that look up before they read reach every position.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game_api_fixture.h"
#include "script_api/game.h"
#include "shell/globals.h"

namespace {

// Argument kinds, one letter per position: t text, n plain number, d number with a default,
// f flag, a any value, T description table (the last argument).
struct signature_row {
    const char* name;
    const char* kinds;
};

const signature_row rows[] = {
    {"lib", "t"},
    {"include", "t"},
    {"dofile", "t"},
    {"RN", ""},
    {"RN_push_stream", "n"},
    {"RN_pop_stream", ""},
    {"open_area", "tnn"},
    {"close_area", "t"},
    {"clean_areas", ""},
    {"is_area_open", "t"},
    {"set_area_neighbour", "ttt"},  // reads each argument only after the previous step found
    {"add_sprite", "ttnnn"},
    {"del_sprite", "tt"},
    {"transfer_sprite", "tttnn"},
    {"has_sprite", "tt"},
    {"set_face_angle", "ttd"},  // absent or nil keeps the current angle
    {"set_mover", "ttT"},
    {"set_renderable", "ttT"},
    {"set_soundable", "ttT"},
    {"clear_soundable", "tt"},
    {"is_soundable_finished", "tt"},
    {"raw_play_sound", "t"},
    {"set_pick", "ttf"},
    {"set_layer", "ttn"},
    {"add_step_soundable_profile_layer", "ttdddd"},
    {"set_step_soundable_profile", "ttt"},
    {"get_step_sample", "tnnn"},  // the height is read but has no effect
    {"set_playmode", "t"},
    {"set_cur_area", "t"},
    {"get_cur_area", ""},
    {"set_cur_track", "t"},
    {"clear_cur_track", ""},
    {"warp_camera", ""},
    {"set_camera_shaking", "dddd"},
    {"add_terrain", "ttT"},
    {"last_terrain_added", "t"},
    {"get_terrain_altitude", "tnn"},
    {"set_terrain_altitude", "tnnn"},
    {"get_top_terrain", "tnn"},  // the numbers are read once the area was found
    {"get_top_terrain_altitude", "tnn"},
    {"get_top_terrain_blocking", "tnn"},
    {"get_terrain_fill_set", "tnn"},
    {"WARN", "t"},
    {"add_trigger", "ttT"},
    {"del_trigger", "tt"},
    {"scan_event_triggers", "tt"},
    {"add_place", "tt"},
    {"del_place", "tt"},
    {"set_place_tile", "ttnnnf"},
    {"fill_place_tiles", "ttnnnf"},
    {"set_place_render", "tt"},
    {"get_places", "t"},
    {"get_place", "tt"},
    {"check_place", "ttnnn"},  // the name once the area, the numbers once the place was found
    {"detect_place", "tnnn"},  // the numbers are read once the area was found
    {"add_req", "tt"},         // the name is read once the area was found
    {"del_req", "tt"},
    {"refresh_shadows", "t"},
    {"copy_map_edge", "tntn"},
    {"set_world_offset", "tnnn"},
    {"get_sprite_particle", "tt"},
    {"set_sprite_particle", "ttT"},
    {"sprite_point_distance", "ttnnnf"},
    {"sprite_sprite_distance", "tttf"},
    {"get_sprite_bounding_box", "tt"},
    {"set_sprite_event_filter_counter", "ttn"},
    {"set_clear_color", "nnn"},
    {"area_reload", "t"},
    {"area_save", "t"},
    {"area_save_table_version", "t"},
    {"area_restore_table_version", "t"},
    {"get_daytime_hour", ""},
    {"advance_daytime_hour", "d"},
    {"set_daytime_rate", "d"},
    {"get_game_elapsed", ""},
    {"set_game_elapsed", "d"},
    {"get_game_day", ""},
    {"pick_sprite", ""},
    {"open_world", ""},
    {"close_world", ""},
    {"scan_all_area_tags", ""},
    {"play_sound", "tnnn"},
    {"is_voice_done", "n"},
    {"stop_voice", "n"},
    {"get_color_swatch", "t"},
    {"spotlight_sprites", "tT"},
    {"darken_sky", "nnnn"},
    {"set_sky_wind", "dddddd"},
    {"set_sky_color_images", "tt"},
    {"add_lenseffect", "tT"},
    {"del_lenseffect", "t"},
    {"has_lenseffect", "t"},
    {"get_camera_center", ""},
    {"save_table", "ta"},
    {"load_table", "t"},
    {"get_area_dir", "t"},
    {"exit", ""},
    {"tracer_dump", ""},
    {"tracer_count", "t"},
    {"clear_caches", ""},
    {"world_save", ""},
    {"set_trans", "T"},
    {"is_trans", ""},
    {"get_player_inside", ""},
    {"add_story_lenseffect", "T"},
    {"del_story_lenseffect", ""},
    {"set_story_show_sky_flag", "f"},
    {"reset_game", ""},
    {"reload_game", "d"},
    {"push_song", "tdd"},
    {"pop_song", ""},
    {"clear_songs", ""},
    {"set_music_mute", "f"},  // only a boolean true mutes, but nothing raises
    {"track_usage_keyword", "a"},
    {"track_usage_clickobject", "a"},
    {"get_saveslots", ""},
    {"load_saveslot", "d"},
    {"get_saveslot_data", "d"},
    {"save_saveslot", "d"},
    {"del_saveslot", "d"},
    {"is_development_version", ""},
    {"is_cloudsonly", ""},
    {"has_tweak", "t"},
    {"get_usage_email", ""},
    {"set_usage_email", "t"},
    {"get_automap_fill", "tdddt"},
    {"set_automapper", "dt"},
    {"get_automapper_rep", ""},
    {"get_key_state", "t"},
    {"get_option", "t"},
    {"set_option", "td"},
    {"set_mixer_sample_rate", "d"},
    {"add_blockgrid", "ttT"},
    {"blockgrid_push", "tnnt"},
    {"blockgrid_pop", "tnn"},
    {"blockgrid_copy", "tnnnn"},
    {"blockgrid_fill", "tnnnn"},
    {"blockgrid_get_stack", "tnn"},
    {"blockgrid_set_stack", "tnnT"},
    {"blockgrid_transform_loc", "ta"},  // the function is the last argument
    {"blockgrid_get_fill_set", "tnn"},
    {"get_block_label", "tdddf"},
    {"add_simulation", "ttT"},
    {"del_simulation", "tt"},
    {"get_simulation_state", "tt"},
    {"is_solid", "tddd"},
    {"sense_barrier", "tddddd"},
    {"inc_barrier", "tnnntt"},
    {"dec_barrier", "tnnnt"},
    {"get_drop_altitude", "tnnn"},
    {"get_placement_altitude", "tnn"},
    {"area_check_path_step", "tnnn"},
    {"area_build_path", "tnnnnnnna"},  // the list of requirement names may be 8th or 9th
    {"world_build_path", "tta"},       // the list of requirement names is the last argument
    {"world_get_node", "t"},
    {"get_place_node", "t"},
};

// A wrong value for a position of a kind and Lua's error for it ("" when it is accepted).
struct probe {
    const char* value;
    const char* error;
};

std::vector<probe> probes_of(char kind) {
    switch (kind) {
        case 't':
            return {{"{}", "string expected, got table"}, {"7", ""}};
        case 'n':
            return {{"'x'", ""}, {"{}", ""}};
        case 'd':
            return {{"'x'", "number expected, got string"}, {"nil", ""}};
        case 'T':
            return {{"'x'", ""}};
        default:  // flags and free values
            return {{"{}", ""}};
    }
}

// A valid value of a kind, for the positions before the probed one.
const char* valid_value(char kind) {
    switch (kind) {
        case 't':
            return "'n'";
        case 'f':
            return "true";
        case 'T':
        case 'a':
            return "{}";
        default:
            return "1";
    }
}

std::string row_label(const ::testing::TestParamInfo<signature_row>& info) {
    return info.param.name;
}

class argument_rule : public game_api_all_functions_fixture,
                      public ::testing::WithParamInterface<signature_row> {
  protected:
    void SetUp() override {
        game_api_all_functions_fixture::SetUp();
        run_lua("open_world() open_area('n', 8, 8) add_sprite('n', 'n', 1, 1, 0)");
        take_log();
    }
    // Calls the function from Lua (not as a tail call, so the error names it) and returns
    // the error text without the caller's chunk position, "" when the call went through.
    std::string call_error(const std::string& name, const std::string& arguments) {
        run_lua("local ok, message = pcall(function() local r = " + name + "(" + arguments +
                ") end) call_message = ok and '' or tostring(message)");
        lua_getglobal(L, "call_message");
        const std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        lua_pop(L, 1);
        const std::size_t text = message.find("bad argument");
        return text == std::string::npos ? message : message.substr(text);
    }
};

TEST(argument_rule_rows, name_every_registered_game_function_once) {
    std::set<std::string> listed;
    for (const signature_row& row : rows) EXPECT_TRUE(listed.insert(row.name).second) << row.name;
    const std::vector<std::string> missing = game::missing_game_functions();
    std::set<std::string> registered;
    for (std::string_view name : game::game_function_names())
        if (std::find(missing.begin(), missing.end(), name) == missing.end())
            registered.emplace(name);
    EXPECT_EQ(listed, registered);
}

TEST_P(argument_rule, each_position_answers_a_wrong_value_by_its_kind) {
    const signature_row& row = GetParam();
    const std::string kinds = *row.kinds ? row.kinds : "a";  // no arguments: extras are ignored
    std::string before;
    for (std::size_t position = 0; position < kinds.size(); ++position) {
        for (const probe& p : probes_of(kinds[position])) {
            const std::string got = call_error(row.name, before + p.value);
            const std::string wanted = *p.error ? "bad argument #" + std::to_string(position + 1) +
                                                      " to '" + row.name + "' (" + p.error + ")"
                                                : "";
            EXPECT_EQ(got, wanted) << row.name << "(" << before << p.value << ")";
        }
        before += std::string(valid_value(kinds[position])) + ", ";
    }
}

INSTANTIATE_TEST_SUITE_P(game_functions, argument_rule, ::testing::ValuesIn(rows), row_label);

}  // namespace
