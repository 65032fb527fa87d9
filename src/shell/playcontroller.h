// The one source of everything that makes a run differ from another: frame time, input
// events, held keys and mouse, the random seed, save slots, the usage e-mail and the
// selection-pass result. The game asks the global `control` only, so a controller that
// records every answer, and one that gives recorded answers back, replay a game exactly.
// Main thread only. The base answers with empty defaults.
#pragma once

#include <string>
#include <vector>

#include "SDL.h"
#include "lua.hpp"

// One save slot as a controller lists it.
struct saveslot {
    std::string filename;    // "savegame" + (slot + 1) + ".dat", inside the per-user folder
    bool active = false;     // holds a valid saved game
    bool corrupted = false;  // a file exists but fails validation
};

constexpr int saveslot_count = 3;
// Slot numbers here are 0-based; anything outside the three slots is refused everywhere.
inline bool is_valid_saveslot(int slot) {
    return slot >= 0 && slot < saveslot_count;
}

class playcontroller {
  public:
    playcontroller() = default;
    virtual ~playcontroller() = default;
    playcontroller(const playcontroller&) = delete;
    playcontroller& operator=(const playcontroller&) = delete;

    virtual std::vector<saveslot> get_saveslots() { return {}; }
    virtual void load_saveslot(int /*slot*/, lua_State* /*L*/) {}
    // True when the slot file was written; false (after its report) when it could not be.
    virtual bool save_saveslot(int /*slot*/, lua_State* /*L*/) { return false; }
    virtual void del_saveslot(int /*slot*/) {}
    virtual void set_usage_email(const std::string& /*address*/) {}
    virtual std::string get_usage_email() { return default_usage_email; }
    virtual int randomize_game_seed() { return 0; }
    virtual void start() {}
    // Seconds since the previous frame.
    virtual double next_frame() { return 0.0; }
    // Asked after next_frame: true when this frame has no time of its own because the
    // recording it is played from ended where the frame was to start. The recorded run never
    // ran that frame, so nothing of it runs, and the run ends. Only a playback answers true.
    virtual bool frame_past_recording() const { return false; }
    // False, with the event untouched, when no event is waiting.
    virtual bool poll_event(SDL_Event* /*event*/) { return false; }
    // The button mask (bit n-1 while button n is held); x and y relative to the view.
    virtual int get_mouse_state(int* x, int* y);
    virtual bool get_key_state(int /*key*/) { return false; }
    // OpenGL's render-mode switch; leaving selection mode answers the hit count.
    virtual int gl_render_mode(int /*mode*/) { return 0; }
    // The frame has asked all it asks. Only a recorder cares: it writes the frame out, so
    // that a killed run's recording holds every whole frame up to the kill.
    virtual void frame_ended() {}
    // The frame loop ended because a game data file failed to read. Only a playback cares:
    // what its recording holds past this frame may belong to frames that never run.
    virtual void frames_ended_by_data_failure() {}

    static constexpr const char* default_usage_email = "player@ossaway.invalid";
};

// The "*" line of a refused slot number; `operation` names the controller and operation.
void report_bad_saveslot(const char* operation, int slot);

// The mouse position of the current controller (`control`), (0, 0) without one: the UI
// toolkit's mouse reader, so that the UI plays back a recording's mouse too.
void read_controller_mouse(int& x, int& y);
