/*
 * Defines the shell state that globals.h declares, with its start values; the getters return
 * copies and the setters overwrite, so a caller never holds a reference into these globals.
 */
#include "shell/globals.h"

commandline command;
options_struct* options = nullptr;
playcontroller* control = nullptr;
lua_State* script_state = nullptr;

bool quit_flag = false;
bool quit_event_flag = false;
bool reset_flag = false;
bool reload_flag = false;
bool cloudsonly_flag = false;
bool goslow_flag = false;
bool is_playback = false;
bool playback_stopped = false;
bool screenshot_dumping = false;
bool frame_dumping = false;
bool dumpaudio_flag = false;
bool sfx_flag = false;
bool music_flag = false;

int reload_saveslot = 0;
double playback_time_factor = 1.0;
double frame_dump_counter = 0.0;
// A seven-digit start keeps the names dump_frames writes ("dump/frame1000000.jpg" onward) the same
// width, so they sort in frame order.
int frame_dump_id = 1000000;
regular_stream dumpaudio_file;
std::string user_folder;
std::string data_folder;
std::string track_usage_email;
vecco<float, 4> clear_color;

SDL_Surface* screen_surface = nullptr;

// While it stays 0, mix_audio_dump computes trunc(dt * 0) = 0 frames and dumps no audio.
double mixer_freq = 0.0;

std::string get_user_folder() {
    return user_folder;
}

std::string get_data_folder() {
    return data_folder;
}

void set_track_usage_email(const std::string& text) {
    track_usage_email = text;
}

std::string get_track_usage_email() {
    return track_usage_email;
}

void set_clear_color(const vecco<float, 4>& colour) {
    clear_color = colour;
}

vecco<float, 4> get_clear_color() {
    return clear_color;
}
