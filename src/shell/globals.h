// The application shell's process-wide state: singletons made at start-up, the
// flags that steer the frame loop, screen and audio values, folders and a few
// debug switches. Main thread only, except mixer and music, which the audio
// callback also reads. No behaviour here: start-up, the frame loop and the window
// and audio set-up give these their values.
#pragma once

#include <fstream>
#include <string>

#include "util/commandline.h"
#include "util/regular_stream.h"
#include "util/vecco.h"

struct lua_State;
struct SDL_Surface;
class options_struct;
class playcontroller;

// Singletons. The loader, the mixer and the music player are declared by their own
// libraries (util/loader.h, audio/ridaz_mixer.h, audio/ridaz_music.h), the current world by
// world/world.h.
extern commandline command;
extern options_struct* options;  // never deleted
extern playcontroller* control;
extern lua_State* script_state;

// Flags.
extern bool quit_flag;
// A quit event (the close box, a logout, SIGTERM, SIGINT or SIGHUP) reached the game, in play,
// in a playback or on a serious-error page: the process is to end, so no later serious-error
// page waits. The script's exit() sets only quit_flag.
extern bool quit_event_flag;
extern bool reset_flag;
extern bool reload_flag;
extern bool cloudsonly_flag;
extern bool goslow_flag;
extern bool is_playback;
// F12 or a quit event stopped a playback before its recording ended: the playback controller
// reads nothing more from the replay, whose next commands belong to frames that never ran.
extern bool playback_stopped;
extern bool screenshot_dumping;
extern bool frame_dumping;
extern bool dumpaudio_flag;
extern bool sfx_flag;
extern bool music_flag;

// Numbers and texts.
extern int reload_saveslot;  // 0-based
extern double playback_time_factor;
extern double frame_dump_counter;
extern int frame_dump_id;
extern regular_stream dumpaudio_file;
extern std::string user_folder;  // ends with "/" once start-up has made it
extern std::string data_folder;
extern std::string track_usage_email;
extern vecco<float, 4> clear_color;  // stored only; nothing that draws reads it

// Screen values, set when the screen opens.
extern SDL_Surface* screen_surface;  // the window's geometry: render/screen_geometry.h

// The mixing rate handed to the mixer's update; 0 until audio is set up.
extern double mixer_freq;

std::string get_user_folder();
std::string get_data_folder();
void set_track_usage_email(const std::string& text);
std::string get_track_usage_email();
void set_clear_color(const vecco<float, 4>& colour);
vecco<float, 4> get_clear_color();
