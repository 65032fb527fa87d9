#include "shell/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "render/shadowmap.h"
#include "shell/globals.h"
#include "util/configfile.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

// A stored entry, or nothing when the key is missing or empty: an empty value read
// through the configfile getters would silently give 0 instead of the default.
bool has_value(configfile& file, const char* key) {
    return !file.get_string(key).empty();
}

// A stored number; a value that is not one (music_volume=abc) would read as 0, and one that is
// not finite (inf, nan) would take every shadow away or silence the game, so either keeps the
// default like a missing key, and the player is told which line was dropped.
bool has_number(configfile& file, const char* key) {
    if (!has_value(file, key)) return false;
    const std::string text = file.get_string(key);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    while (end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (end != text.c_str() && end && *end == '\0' && std::isfinite(value)) return true;
    log_report('!', "options load warning: ", key, "=", text,
               " is not a number; keeping the default");
    return false;
}

bool read_flag(configfile& file, const char* key, bool fallback) {
    return has_number(file, key) ? file.get_int(key) != 0 : fallback;
}

double read_double(configfile& file, const char* key, double fallback) {
    return has_number(file, key) ? file.get_double(key, fallback) : fallback;
}

// A number cut to its range, with a line when the file held one outside it, so the player
// learns why the setting reads back differently.
double read_in_range(configfile& file, const char* key, double fallback, double low, double high) {
    const double value = read_double(file, key, fallback);
    const double cut = std::clamp(value, low, high);
    if (cut != value)
        log_report('!', "options load warning: ", key, "=", file.get_string(key), " is outside ",
                   low, " to ", high, "; using ", cut);
    return cut;
}

// Each key of the file that is no option (misspelt, or in another case) is named, since the
// next save writes the options alone and the line is then gone.
void report_unknown_keys(const configfile& file, const configfile& options_file) {
    for (const std::string& key : file.keys())
        if (!options_file.has(key))
            log_report('!', "options load warning: ``", key,
                       "'' is not an option; ignoring it (the next save drops the line)");
}

// The 18 keys with the values of the fields, as the file holds them.
configfile options_file_of(const options_struct& o) {
    configfile file;
    file.set_string("screen_res", o.screen_res);
    file.set_int("fullscreen_flag", o.fullscreen_flag);
    file.set_int("music_flag", o.music_flag);
    file.set_double("music_volume", o.music_volume);
    file.set_int("sound_flag", o.sound_flag);
    file.set_double("sound_volume", o.sound_volume);
    file.set_int("cur_saveslot", o.cur_saveslot);
    file.set_int("hw_mouse_flag", o.hw_mouse_flag);
    file.set_int("enhanced_flag_2", o.enhanced_flag_2);
    file.set_int("noshadows_flag", o.noshadows_flag);
    file.set_string("keyboard_layout_type", o.keyboard_layout_type);
    file.set_int("disable_mouse_movement", o.disable_mouse_movement);
    file.set_int("disable_key_toggle", o.disable_key_toggle);
    file.set_int("player_invincible", o.player_invincible);
    file.set_int("enable_quickdraw", o.enable_quickdraw);
    file.set_int("texture_downscaler_power", o.texture_downscaler_power);
    file.set_double("shadowmap_polygon_offset_factor", o.shadowmap_polygon_offset_factor);
    file.set_double("shadowmap_polygon_offset_units", o.shadowmap_polygon_offset_units);
    return file;
}

}  // namespace

std::string options_path() {
    return get_user_folder() + "options.txt";
}

options_struct::options_struct()
    : screen_res("800x600"),
      fullscreen_flag(false),
      music_flag(true),
      music_volume(1.0),
      sound_flag(true),
      sound_volume(1.0),
      cur_saveslot(1),
      hw_mouse_flag(false),
      enhanced_flag_2(false),
      noshadows_flag(false),
      keyboard_layout_type("qwerty"),
      disable_mouse_movement(false),
      disable_key_toggle(false),
      player_invincible(false),
      enable_quickdraw(false),
      texture_downscaler_power(0),
      shadowmap_polygon_offset_factor(shadowmap::polygon_offset_factor),
      shadowmap_polygon_offset_units(shadowmap::polygon_offset_units) {}

void options_struct::load() {
    const std::string path = options_path();
    run_only_settings.reset();
    configfile file;
    const int error = file.read(path);
    if (error == ENOENT) return;
    if (error != 0) {
        // What the file holds is unknown, so no save may write over it; the player can give
        // it back its permission and find every setting as it was.
        log_report('!', "options load warning: couldn't read ``", path, "'' (",
                   configfile::failure_reason(error),
                   "); playing with the default options, and the file is left as it is");
        run_only_settings = options_file_of(*this);
        return;
    }
    report_unknown_keys(file, options_file_of(*this));
    if (has_value(file, "screen_res")) screen_res = file.get_string("screen_res");
    fullscreen_flag = read_flag(file, "fullscreen_flag", fullscreen_flag);
    music_flag = read_flag(file, "music_flag", music_flag);
    music_volume = read_in_range(file, "music_volume", music_volume, 0, 1);
    sound_flag = read_flag(file, "sound_flag", sound_flag);
    sound_volume = read_in_range(file, "sound_volume", sound_volume, 0, 1);
    if (has_number(file, "cur_saveslot")) cur_saveslot = file.get_int("cur_saveslot");
    hw_mouse_flag = read_flag(file, "hw_mouse_flag", hw_mouse_flag);
    enhanced_flag_2 = read_flag(file, "enhanced_flag_2", enhanced_flag_2);
    noshadows_flag = read_flag(file, "noshadows_flag", noshadows_flag);
    if (has_value(file, "keyboard_layout_type"))
        keyboard_layout_type = file.get_string("keyboard_layout_type");
    disable_mouse_movement = read_flag(file, "disable_mouse_movement", disable_mouse_movement);
    disable_key_toggle = read_flag(file, "disable_key_toggle", disable_key_toggle);
    player_invincible = read_flag(file, "player_invincible", player_invincible);
    enable_quickdraw = read_flag(file, "enable_quickdraw", enable_quickdraw);
    texture_downscaler_power =
        to_int_clamped(read_in_range(file, "texture_downscaler_power", texture_downscaler_power, 0,
                                     max_texture_downscaler_power),
                       0, max_texture_downscaler_power);
    shadowmap_polygon_offset_factor =
        read_double(file, "shadowmap_polygon_offset_factor", shadowmap::polygon_offset_factor);
    shadowmap_polygon_offset_units =
        read_double(file, "shadowmap_polygon_offset_units", shadowmap::polygon_offset_units);
}

void options_struct::save() {
    configfile file = options_file_of(*this);
    if (!run_only_settings) {
        file.write(options_path());
        return;
    }
    if (file == *run_only_settings) return;
    log_report('!', "options save warning: ``", options_path(),
               "'' could not be read, so it is not written over; the changed settings hold for "
               "this run only");
    run_only_settings = std::move(file);
}
