// The replay stream shared by the recording and playback controllers: the release number,
// then one command code per controller call with its payload, in binary records. Events
// are stored field by field; the reader bounds every field, since a replay is outside input.
#pragma once

#include <istream>
#include <ostream>
#include <string>

#include "SDL.h"

namespace playcontroller_replay_types {

enum command_types {
    ct_load_saveslot = 1,
    ct_start = 2,
    ct_next_frame = 3,
    ct_poll_event = 4,
    ct_randomize_game_seed = 5,
    ct_get_saveslots = 6,
    ct_del_saveslot = 7,
    ct_save_saveslot = 8,
    ct_set_usage_email = 9,
    ct_get_usage_email = 10,
    ct_get_key_state = 11,
    ct_gl_render_mode = 12,
    // A save with its answer: the slot, then 1 when it was written, 0 when not. Recordings
    // made before saves answered hold ct_save_saveslot, which plays back as a save written.
    ct_save_saveslot_answered = 13,
    // The commands that the next command's call made through the controller while it ran (a
    // new-game script's, run by a load of an empty slot): an int, their length in bytes (1 to
    // max_nested_calls_bytes), then that many bytes of whole commands, none of them this one.
    // The command whose call made them follows in the form it has alone, so a call that made
    // none is written as it always was. Its playback does not make them again (a load reads the
    // value the script made), so they are performed as a skip performs them.
    ct_nested_calls = 14,
};

constexpr int replay_release = 2002;

// The most bytes one nested_calls command carries, for the recorder and every reader: more
// than any command but a script's e-mail address of tens of megabytes (a load's value record
// is at most 20 MB), so the recorder splits longer runs of calls between whole commands.
constexpr int max_nested_calls_bytes = 1 << 25;

// True for the codes a recorder writes (1 to 14).
inline bool is_command_code(int code) {
    return code >= ct_load_saveslot && code <= ct_nested_calls;
}

// Either form of a save: recordings made before saves answered hold the first.
inline bool is_save_command(int code) {
    return code == ct_save_saveslot || code == ct_save_saveslot_answered;
}

// The name messages print for a code: the operation's name for 1 to 11, 13 and 14, otherwise
// "command (" + code + ")".
std::string ct_to_name(int code);

// True for the event types whose fields the stream carries or that need none (1 to 6, 17).
bool is_described_event_type(int type);
// Writes the fields after the event type (the type itself is written by the caller).
void write_event_fields(std::ostream& out, const SDL_Event& event);
// Reads the fields of an event of this type into `event`, bounding each to its field's
// range. False when a field is out of range or the stream ended inside the event.
bool read_event_fields(std::istream& in, int type, SDL_Event& event);

}  // namespace playcontroller_replay_types
