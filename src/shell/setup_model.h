// What the setup dialog shows and writes back, apart from the toolkit: the video-mode list
// and its filter, the volume sliders, the keyboard choice, and the copy of the controls
// into the options. Kept free of wxWidgets so it is tested without a display.
#pragma once

#include <string>
#include <utility>
#include <vector>

class options_struct;

// The entry the mode list shows when it has no mode; never stored as a resolution.
constexpr const char* no_video_modes_text = "No Video Modes Found!";

// Modes of at least 600 pixels height and a width-to-height ratio of at least 1.2, as
// "WxH" texts, in the given order.
std::vector<std::string> filter_video_modes(const std::vector<std::pair<int, int>>& modes);
// Common desktop sizes, largest first: offered when SDL answers that any size will do.
const std::vector<std::pair<int, int>>& common_video_modes();
// SDL's full-screen OpenGL modes through the filter; SDL's video subsystem must be up.
std::vector<std::string> list_video_modes();
// The first entry equal to the text, letters compared without regard to case; -1 for none.
int find_video_mode(const std::vector<std::string>& modes, const std::string& screen_res);

// A volume v as the slider's 0 to 100: v x 100 limited to the range, cut toward zero.
int volume_to_slider(double volume);
double slider_to_volume(int value);

// The state of the dialog's twelve controls.
struct setup_choices {
    int video_mode = -1;  // index into the mode list; -1 for no selection
    bool fullscreen = false;
    bool music = false;
    int music_slider = 0;
    bool sound = false;
    int sound_slider = 0;
    bool noshadows = false;
    int keyboard = 0;  // 0 QWERTY, 1 AZERTY
    bool disable_mouse_movement = false;
    bool disable_key_toggle = false;
    bool enable_quickdraw = false;
    bool player_invincible = false;
};

// The list opens on the mode equal to the saved size; a saved size the display lacks selects
// nothing, so that Play keeps it rather than writing a size the player never chose.
setup_choices choices_from_options(const options_struct& o, const std::vector<std::string>& modes);
// Copies the controls into the options (not saving them). A selection outside the mode
// list leaves screen_res unchanged; the fields the dialog does not show keep their values.
void apply_choices(const setup_choices& c, const std::vector<std::string>& modes,
                   options_struct& o);
