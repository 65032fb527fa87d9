// Lua bindings of the game functions for game control, save slots, options and tables.
// Save-slot, e-mail and key answers go through the play controller, so a replay gives
// the scripts the recorded answers. Slot numbers are 1 to 3 here and 0 to 2 below;
// anything else is refused before a slot is touched.
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "script_api/api.h"
#include "script/args.h"
#include "shell/globals.h"
#include "shell/options.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "shell/saveslot_file.h"
#include "util/key_names.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/ofstream_atomic.h"
#include "util/safe_name.h"
#include "util/save_transaction.h"
#include "util/to_int.h"
#include "util/tracer.h"

namespace game {

namespace {

// Scripts may run before start-up has chosen a controller or made the options; they then
// get the base controller's empty answers and the default settings.
playcontroller& current_control() {
    static playcontroller idle;
    return control ? *control : idle;
}

options_struct& current_options() {
    static options_struct defaults;
    return options ? *options : defaults;
}

// A script's 1-based slot number as the controller's 0-based one.
int slot_number(double value) {
    return to_int_clamped(value, INT_MIN + 1, INT_MAX) - 1;
}

// The 0-based slot of argument 1 (integer, default 1); -1 with a "*" line when it is
// not one of the three slots.
int slot_arg(lua_State* L, const char* operation) {
    const int slot = slot_number(number_arg_or(L, 1, 1));
    if (is_valid_saveslot(slot)) return slot;
    log_report('*', "script ", operation, " fatal: slot id ", slot, " out of range");
    return -1;
}

bool* tweak_field(const std::string& name) {
    options_struct& o = current_options();
    if (name == "player_invincible") return &o.player_invincible;
    if (name == "disable_mouse_movement") return &o.disable_mouse_movement;
    if (name == "disable_key_toggle") return &o.disable_key_toggle;
    if (name == "enable_quickdraw") return &o.enable_quickdraw;
    return nullptr;
}

bool table_name_allowed(const std::string& path, const char* operation) {
    if (is_safe_relative_name(path)) return true;
    log_report('*', "script ", operation, " fatal: refused unsafe file name ``", path, "''");
    return false;
}

}  // namespace

int script_exit(lua_State*) {
    quit_flag = true;
    return 0;
}

int script_reset_game(lua_State*) {
    reset_flag = true;
    return 0;
}

// A slot outside the three is refused before anything is armed, so a bad number never
// reaches the reset that follows.
int script_reload_game(lua_State* L) {
    const int slot = slot_number(number_arg_or(L, 1, 0));
    if (!is_valid_saveslot(slot)) {
        log_report('*', "script reload game fatal: slot id ", slot, " out of range");
        return 0;
    }
    reset_flag = true;
    reload_flag = true;
    reload_saveslot = slot;
    return 0;
}

// A word no mode answers to closes the current mode and leaves none, so that the game shows
// and does nothing until a quit: seldom what a script meant, so the word is named.
int script_set_playmode(lua_State* L) {
    const std::string word = text_arg(L, 1);
    const playmode::modes mode = playmode::mode_type(word);
    if (mode == playmode::none)
        log_report('*', "script set playmode fatal: unknown play mode ``", word,
                   "'', which selects none: until a mode is set, no mode is updated, drawn or "
                   "given input, and only a quit is taken");
    playmode::set_mode(mode);
    return 0;
}

int script_get_saveslots(lua_State* L) {
    const std::vector<saveslot> slots = current_control().get_saveslots();
    lua_newtable(L);
    int key = 1;
    for (const saveslot& slot : slots) {
        lua_newtable(L);
        lua_pushlstring(L, slot.filename.data(), slot.filename.size());
        lua_setfield(L, -2, "filename");
        lua_pushboolean(L, slot.active);
        lua_setfield(L, -2, "active");
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int script_load_saveslot(lua_State* L) {
    const int slot = slot_arg(L, "load saveslot");
    if (slot >= 0) current_control().load_saveslot(slot, L);
    return 0;
}

int script_get_saveslot_data(lua_State* L) {
    const int slot = slot_number(number_arg_or(L, 1, 1));
    const std::vector<saveslot> slots = current_control().get_saveslots();
    if (!is_valid_saveslot(slot)) {
        log_report('*', "script load saveslot fatal: slot id ", slot, " out of range");
        return 0;
    }
    // A replayed slot list may be short or carry any name: only a slot file inside the
    // per-user folder is read.
    if (slot >= static_cast<int>(slots.size()) ||
        !table_name_allowed(slots[slot].filename, "get saveslot data")) {
        lua_pushnil(L);
        return 1;
    }
    read_saveslot_value(get_user_folder() + slots[slot].filename, L);
    return 1;
}

int script_save_saveslot(lua_State* L) {
    const int slot = slot_arg(L, "save saveslot");
    lua_pushboolean(L, slot >= 0 && current_control().save_saveslot(slot, L));
    return 1;
}

int script_del_saveslot(lua_State* L) {
    const int slot = slot_arg(L, "del saveslot");
    if (slot >= 0) current_control().del_saveslot(slot);
    return 0;
}

int script_is_development_version(lua_State* L) {
    lua_pushboolean(L, 0);
    return 1;
}

int script_is_cloudsonly(lua_State* L) {
    lua_pushboolean(L, cloudsonly_flag);
    return 1;
}

int script_has_tweak(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const bool* field = tweak_field(name);
    if (!field) log_report('!', "script has tweak: unknown tweak ``", name, "''");
    lua_pushboolean(L, field && *field);
    return 1;
}

int script_get_option(lua_State* L) {
    const std::string name = text_arg(L, 1);
    if (name == "cur_saveslot") {
        lua_pushnumber(L, current_options().cur_saveslot);
    } else {
        log_report('!', "script get option warning: unknown option ``", name, "''");
        lua_pushnil(L);
    }
    return 1;
}

int script_set_option(lua_State* L) {
    const std::string name = text_arg(L, 1);
    options_struct& o = current_options();
    const double value = number_arg_or(L, 2, o.cur_saveslot);
    if (name == "cur_saveslot")
        o.cur_saveslot = to_int_clamped(value);
    else
        log_report('!', "script set option warning: unknown option ``", name, "''");
    o.save();
    return 0;
}

int script_get_usage_email(lua_State* L) {
    const std::string address = current_control().get_usage_email();
    lua_pushlstring(L, address.data(), address.size());
    return 1;
}

int script_set_usage_email(lua_State* L) {
    current_control().set_usage_email(text_arg(L, 1));
    return 0;
}

int script_track_usage_keyword(lua_State*) {
    return 0;
}

int script_track_usage_clickobject(lua_State*) {
    return 0;
}

int script_tracer_dump(lua_State*) {
    tracer_dump(false);
    return 0;
}

int script_tracer_count(lua_State* L) {
    lua_pushnumber(L, tracer_count(text_arg(L, 1)));
    return 1;
}

int script_clear_caches(lua_State*) {
    if (loader) loader->clearcache();
    return 0;
}

int script_save_table(lua_State* L) {
    const std::string path = text_arg(L, 1);
    lua_settop(L, 2);
    if (!table_name_allowed(path, "save table") ||
        save_refused_after_data_failure("table ``" + path + "''"))
        return 0;
    ofstream_atomic out(path, std::ios::out | std::ios::binary);
    fput_lua_object(L, 2, out);
    out.close();
    return 0;
}

int script_load_table(lua_State* L) {
    const std::string path = text_arg(L, 1);
    byte_vector bytes;
    if (!table_name_allowed(path, "load table") || !loader || loader->read(bytes, path) != 0) {
        lua_pushnil(L);
        return 1;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()), std::ios::binary);
    fget_lua_object(L, in);
    return 1;
}

int script_WARN(lua_State* L) {
    log_line('!', text_arg(L, 1));
    return 0;
}

int script_get_key_state(lua_State* L) {
    const int key = get_sdl_key_from_key_name(text_arg(L, 1));
    lua_pushboolean(L, current_control().get_key_state(key));
    return 1;
}

const luaL_Reg api_control_functions[] = {
    {"exit", script_exit},
    {"reset_game", script_reset_game},
    {"reload_game", script_reload_game},
    {"set_playmode", script_set_playmode},
    {"get_saveslots", script_get_saveslots},
    {"load_saveslot", script_load_saveslot},
    {"get_saveslot_data", script_get_saveslot_data},
    {"save_saveslot", script_save_saveslot},
    {"del_saveslot", script_del_saveslot},
    {"is_development_version", script_is_development_version},
    {"is_cloudsonly", script_is_cloudsonly},
    {"has_tweak", script_has_tweak},
    {"get_option", script_get_option},
    {"set_option", script_set_option},
    {"get_usage_email", script_get_usage_email},
    {"set_usage_email", script_set_usage_email},
    {"track_usage_keyword", script_track_usage_keyword},
    {"track_usage_clickobject", script_track_usage_clickobject},
    {"tracer_dump", script_tracer_dump},
    {"tracer_count", script_tracer_count},
    {"clear_caches", script_clear_caches},
    {"save_table", script_save_table},
    {"load_table", script_load_table},
    {"WARN", script_WARN},
    {"get_key_state", script_get_key_state},
    {nullptr, nullptr},
};

}  // namespace game
