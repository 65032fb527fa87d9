/*
 * The dialog's logic, kept apart from the toolkit. It turns SDL's modes into "WxH" texts that pass
 * a height and aspect filter, and maps the saved screen_res to an index in that list. It also
 * converts volumes to slider positions and back, and copies options to choices and back.
 * choices_from_options and apply_choices must receive the same mode vector, or the indexes stop
 * matching.
 */
#include "shell/setup_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "SDL.h"
#include "shell/options.h"
#include "shell/screen.h"
#include "util/itostr.h"

std::vector<std::string> filter_video_modes(const std::vector<std::pair<int, int>>& modes) {
    std::vector<std::string> kept;
    // 1280x1024 (ratio 1.25) and 1024x600 are kept; 1024x1024 (ratio 1.0) and 720x576 (height
    // below 600) are dropped.
    for (const auto& [w, h] : modes)
        if (h >= 600 && static_cast<double>(w) / h >= 1.2)
            kept.push_back(itostr(w) + "x" + itostr(h));
    return kept;
}

const std::vector<std::pair<int, int>>& common_video_modes() {
    static const std::vector<std::pair<int, int>> modes = {
        {2560, 1440}, {1920, 1200}, {1920, 1080}, {1680, 1050}, {1600, 1200}, {1600, 900},
        {1440, 900},  {1400, 1050}, {1366, 768},  {1280, 1024}, {1280, 960},  {1280, 800},
        {1280, 720},  {1024, 768},  {1024, 600},  {800, 600},
    };
    return modes;
}

std::vector<std::string> list_video_modes() {
    SDL_Rect** listed = SDL_ListModes(nullptr, SDL_FULLSCREEN | SDL_OPENGL | SDL_HWSURFACE);
    // Null means no mode fits the flags, which leaves an empty list.
    if (!listed) return {};
    // SDL's -1 means any size fits, so the fixed common list is filtered instead.
    if (listed == reinterpret_cast<SDL_Rect**>(-1)) return filter_video_modes(common_video_modes());
    std::vector<std::pair<int, int>> modes;
    for (SDL_Rect** mode = listed; *mode; ++mode) modes.emplace_back((*mode)->w, (*mode)->h);
    return filter_video_modes(modes);
}

int find_video_mode(const std::vector<std::string>& modes, const std::string& screen_res) {
    // Lengths must match first; then "1024X768" equals "1024x768".
    auto same = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
                   return std::tolower(x) == std::tolower(y);
               });
    };
    for (size_t i = 0; i < modes.size(); ++i)
        if (same(modes[i], screen_res)) return static_cast<int>(i);
    return -1;
}

int volume_to_slider(double volume) {
    // 0.755 gives 75.5, which is cut to 75; 1.5 gives 100; -0.2 gives 0; NaN is caught first and
    // gives 0.
    const double scaled = volume * 100;
    if (std::isnan(scaled)) return 0;
    return static_cast<int>(std::clamp(scaled, 0.0, 100.0));
}

double slider_to_volume(int value) {
    // 75 gives 0.75, so a round trip can lose up to 0.01.
    return value / 100.0;
}

setup_choices choices_from_options(const options_struct& o, const std::vector<std::string>& modes) {
    setup_choices c;
    c.video_mode = find_video_mode(modes, o.screen_res);
    c.fullscreen = o.fullscreen_flag;
    c.music = o.music_flag;
    c.music_slider = volume_to_slider(o.music_volume);
    c.sound = o.sound_flag;
    c.sound_slider = volume_to_slider(o.sound_volume);
    c.noshadows = o.noshadows_flag;
    // Only the exact lower-case "azerty" gives 1; "AZERTY" gives QWERTY.
    c.keyboard = o.keyboard_layout_type == "azerty" ? 1 : 0;
    c.disable_mouse_movement = o.disable_mouse_movement;
    c.disable_key_toggle = o.disable_key_toggle;
    c.enable_quickdraw = o.enable_quickdraw;
    c.player_invincible = o.player_invincible;
    return c;
}

void apply_choices(const setup_choices& c, const std::vector<std::string>& modes,
                   options_struct& o) {
    // The bounds check ignores -1 and the placeholder entry shown for an empty list.
    if (c.video_mode >= 0 && c.video_mode < static_cast<int>(modes.size()))
        o.screen_res = modes[c.video_mode];
    o.fullscreen_flag = c.fullscreen;
    o.noshadows_flag = c.noshadows;
    o.music_flag = c.music;
    o.music_volume = slider_to_volume(c.music_slider);
    o.sound_flag = c.sound;
    o.sound_volume = slider_to_volume(c.sound_slider);
    o.disable_mouse_movement = c.disable_mouse_movement;
    o.disable_key_toggle = c.disable_key_toggle;
    o.player_invincible = c.player_invincible;
    o.enable_quickdraw = c.enable_quickdraw;
    o.keyboard_layout_type = c.keyboard == 1 ? "azerty" : "qwerty";
}
