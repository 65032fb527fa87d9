/*
 * Turns command codes into the names that messages print, and carries an SDL event's fields to and
 * from the replay stream. Writing puts each field of key, motion and button events as an int after
 * the type that the caller wrote. Reading takes the fields back in the same order and checks every
 * one against its range before any is stored, so a damaged replay fails the read and leaves the
 * event untouched.
 */
#include "shell/playcontroller_replay_types.h"

#include "util/filehelp.h"
#include "util/itostr.h"

namespace playcontroller_replay_types {

namespace {

// Indexed by the code itself: slot 0 is null because no code is 0, so only codes 1 to 11 may index
// it, which ct_to_name checks first.
const char* const command_names[] = {
    nullptr,         "load_saveslot",       "start",           "next_frame",
    "poll_event",    "randomize_game_seed", "get_saveslots",   "del_saveslot",
    "save_saveslot", "set_usage_email",     "get_usage_email", "get_key_state",
};

// One int of an event, accepted only inside [lo, hi] on a stream that has not ended.
bool read_field(std::istream& in, int lo, int hi, int& value) {
    // The stream's state is checked along with the range, so an end reached inside the event fails
    // the field whatever value came back.
    value = fget_int(in);
    return in && value >= lo && value <= hi;
}

}  // namespace

std::string ct_to_name(int code) {
    // Code 12 matches none of these tests and falls to the number form: ct_to_name(12) gives
    // "command (12)".
    if (code >= ct_load_saveslot && code <= ct_get_key_state) return command_names[code];
    if (code == ct_save_saveslot_answered) return "save_saveslot_answered";
    if (code == ct_nested_calls) return "nested_calls";
    return "command (" + itostr(code) + ")";
}

bool is_described_event_type(int type) {
    return (type >= SDL_ACTIVEEVENT && type <= SDL_MOUSEBUTTONUP) || type == SDL_VIDEOEXPOSE;
}

void write_event_fields(std::ostream& out, const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The type is written again as the first field; the reader bounds it but does not
            // store it.
            fput_int(out, event.key.type);
            fput_int(out, event.key.state);
            fput_int(out, event.key.keysym.scancode);
            fput_int(out, static_cast<int>(event.key.keysym.sym));
            fput_int(out, static_cast<int>(event.key.keysym.mod));
            fput_int(out, event.key.keysym.unicode);
            break;
        case SDL_MOUSEMOTION:
            fput_int(out, event.motion.type);
            fput_int(out, event.motion.state);
            fput_int(out, event.motion.x);
            fput_int(out, event.motion.y);
            fput_int(out, event.motion.xrel);
            fput_int(out, event.motion.yrel);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            fput_int(out, event.button.type);
            fput_int(out, event.button.button);
            fput_int(out, event.button.state);
            fput_int(out, event.button.x);
            fput_int(out, event.button.y);
            break;
        // Other types carry no fields, and the reader's default takes none too, so the next
        // command's code is read where it was written.
        default:
            break;
    }
}

bool read_event_fields(std::istream& in, int type, SDL_Event& event) {
    int f[6] = {};
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The sym is bounded below SDLK_LAST, so a damaged sym fails here; the first field out
            // of range ends the read before any assignment.
            if (!read_field(in, 0, 255, f[0]) || !read_field(in, 0, 255, f[1]) ||
                !read_field(in, 0, 255, f[2]) || !read_field(in, 0, SDLK_LAST - 1, f[3]) ||
                !read_field(in, 0, 0xffff, f[4]) || !read_field(in, 0, 0xffff, f[5]))
                return false;
            event.key.state = static_cast<Uint8>(f[1]);
            event.key.keysym.scancode = static_cast<Uint8>(f[2]);
            event.key.keysym.sym = static_cast<SDLKey>(f[3]);
            event.key.keysym.mod = static_cast<SDLMod>(f[4]);
            event.key.keysym.unicode = static_cast<Uint16>(f[5]);
            return true;
        case SDL_MOUSEMOTION:
            // Only xrel and yrel may be negative, so only they get Sint16's range; x and y are
            // bounded as unsigned 16-bit values.
            if (!read_field(in, 0, 255, f[0]) || !read_field(in, 0, 255, f[1]) ||
                !read_field(in, 0, 0xffff, f[2]) || !read_field(in, 0, 0xffff, f[3]) ||
                !read_field(in, -32768, 32767, f[4]) || !read_field(in, -32768, 32767, f[5]))
                return false;
            event.motion.state = static_cast<Uint8>(f[1]);
            event.motion.x = static_cast<Uint16>(f[2]);
            event.motion.y = static_cast<Uint16>(f[3]);
            event.motion.xrel = static_cast<Sint16>(f[4]);
            event.motion.yrel = static_cast<Sint16>(f[5]);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!read_field(in, 0, 255, f[0]) || !read_field(in, 0, 255, f[1]) ||
                !read_field(in, 0, 255, f[2]) || !read_field(in, 0, 0xffff, f[3]) ||
                !read_field(in, 0, 0xffff, f[4]))
                return false;
            // The repeated type in f[0] is not stored, so event.button.type keeps whatever the
            // caller set.
            event.button.button = static_cast<Uint8>(f[1]);
            event.button.state = static_cast<Uint8>(f[2]);
            event.button.x = static_cast<Uint16>(f[3]);
            event.button.y = static_cast<Uint16>(f[4]);
            return true;
        default:
            return true;
    }
}

}  // namespace playcontroller_replay_types
