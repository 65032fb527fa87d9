// The player's settings and their file "options.txt" in the per-user folder. The one
// instance is the global `options`, made by start-up and never deleted; the setup dialog
// and the game functions read and write its fields directly. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "util/configfile.h"

class options_struct {
  public:
    // Every field at its default; the shadow-map offsets are the shadow map's current values.
    options_struct();
    virtual ~options_struct() = default;

    // Reads the file when it exists. A key missing from the file (or left empty) keeps its
    // default, and numbers are clamped to their ranges, so a hand-edited file cannot
    // hand start-up a volume above 1 or an undefined texture shift. A value that is not a
    // finite number, a value cut to its range and a key that is no option each get a line.
    // A file that is there but cannot be read (no read permission, a folder) gets a line with
    // the system's reason and leaves every field as it was.
    void load();
    // Writes all 18 keys through the atomic writer; after a load that could not read the file,
    // writes nothing, so that no setting the player kept there is lost, and says so when the
    // settings differ from those it last kept for the run.
    void save();

    std::string screen_res;
    bool fullscreen_flag;
    bool music_flag;
    double music_volume;
    bool sound_flag;
    double sound_volume;
    int cur_saveslot;
    bool hw_mouse_flag;
    bool enhanced_flag_2;
    bool noshadows_flag;
    std::string keyboard_layout_type;
    bool disable_mouse_movement;
    bool disable_key_toggle;
    bool player_invincible;
    bool enable_quickdraw;
    int texture_downscaler_power;
    double shadowmap_polygon_offset_factor;
    double shadowmap_polygon_offset_units;

    static constexpr int max_texture_downscaler_power = 4;

  private:
    // Set by a load that could not read the file: the settings the run holds without saving.
    std::optional<configfile> run_only_settings;
};

// The path of the options file: the per-user folder + "options.txt".
std::string options_path();
