#include "shell/playcontroller_playback.h"

#include <GL/glew.h>

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "script/game_rn.h"
#include "shell/globals.h"
#include "shell/playback_keys.h"
#include "shell/quit_signals.h"
#include "shell/playcontroller_replay_types.h"
#include "shell/saveslot_file.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/regular_file.h"
#include "util/lua_value_record.h"
#include "util/save_transaction.h"
#include "render/screen_geometry.h"

using namespace playcontroller_replay_types;

namespace {

constexpr int unpack_piece = 16384;

struct lua_state_closer {
    void operator()(lua_State* L) const { lua_close(L); }
};
using scratch_state = std::unique_ptr<lua_State, lua_state_closer>;

// Either form of a save: recordings made before saves answered hold the first.
bool is_save_command(int code) {
    return code == ct_save_saveslot || code == ct_save_saveslot_answered;
}

// What a script's game function may ask of the controller, at shut-down too.
bool is_script_command(int code) {
    switch (code) {
        case ct_load_saveslot:
        case ct_get_saveslots:
        case ct_del_saveslot:
        case ct_set_usage_email:
        case ct_get_usage_email:
        case ct_get_key_state:
            return true;
        default:
            return is_save_command(code);
    }
}

void report_unreadable(const std::string& path, int error) {
    log_report('*', "playcontroller playback init fatal: couldn't read replay ", path, ": ",
               std::strerror(error));
}

// The recording opened for reading, or -1 after its line. The gzip reader would take a file
// it cannot open for an empty recording, so the system's reason is named here; a pipe would
// hold start-up until a writer came, and a device would unpack without end.
int open_recording(const std::string& path) {
    const regular_file recording = open_regular_file(path, O_RDONLY);
    if (recording.is_open()) return recording.fd;
    if (recording.not_regular)
        log_report('*', "playcontroller playback init fatal: replay ", path,
                   " is not a regular file");
    else if (recording.error == ENOENT)
        log_report('*', "playcontroller playback init fatal: no replay file ", path);
    else
        report_unreadable(path, recording.error);
    return -1;
}

bool frame_time_in_range(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 &&
           seconds <= playcontroller_playback::max_frame_seconds;
}

bool pick_count_in_range(int hits) {
    return hits >= -1 && hits <= playcontroller_playback::max_pick_hits;
}

// Commands between two looks at the player's keys while looking ahead: reading this many costs
// far less than a frame.
constexpr long commands_between_keys = 4096;
// No slot name or e-mail address comes near this: a longer one that the recording cannot hold
// is a damaged length, not a cut.
constexpr int max_answer_text = 4096;

// What unpacking a recording into its copy came to.
struct unpacked {
    int read_error = 0;    // the system's reason a read of the recording failed (a folder's)
    bool damaged = false;  // a damaged stream or trailer (not a mere cut, which plays to the cut)
    bool written = false;  // the whole copy reached the disk
    bool packed = false;   // the recording was gzip's, not a plain stream
};

// Unpacks the open recording, which it closes, into the file `raw_path`.
unpacked unpack(int recording, const std::string& raw_path) {
    unpacked result;
    std::ofstream raw(raw_path, std::ios::out | std::ios::binary | std::ios::trunc);
    // The gzip reader passes a file that is not gzip through unchanged, so a recording
    // that never reached shut-down plays as well.
    if (gzFile gz = gzdopen(recording, "rb")) {
        char piece[unpack_piece];
        int got = 0;
        do {
            got = gzread(gz, piece, unpack_piece);
            if (got > 0) raw.write(piece, got);
        } while (got == unpack_piece && raw);
        result.packed = gzdirect(gz) == 0;
        // zlib leaves the errno of a read that failed; its own errors are the stream's damage.
        const int read_error = errno;
        int kind = Z_OK;
        if (got < 0) gzerror(gz, &kind);
        if (kind == Z_ERRNO)
            result.read_error = read_error;
        else
            result.damaged = got < 0;
        gzclose(gz);
    } else {
        close(recording);
    }
    raw.close();
    result.written = !raw.fail();
    return result;
}

}  // namespace

playcontroller_playback::~playcontroller_playback() {
    close();
}

int playcontroller_playback::init(const std::string& path) {
    const int recording = open_recording(path);
    if (recording < 0) return -1;
    close();
    raw_path = path + ".raw";
    // A copy left by a killed playback goes first: the disk needs room for one copy only.
    unlink(raw_path.c_str());
    const unpacked copy = unpack(recording, raw_path);
    if (copy.read_error != 0) {
        report_unreadable(path, copy.read_error);
        return -1;
    }
    if (copy.damaged) {
        log_report('*', "playcontroller playback init fatal: damaged compressed replay ", path);
        return -1;
    }
    // A copy that a full disk or a closed folder cut short is named as such, not played as a
    // replay of release 0 or one cut short; close() deletes what was written of it.
    if (!copy.written) {
        log_report('*', "playcontroller playback init fatal: couldn't write the unpacked replay ",
                   path, ".raw; the replay's folder must be writable and have room for it");
        return -1;
    }
    input.clear();
    stream_buffer.open(raw_path);
    stream_bytes = stream_buffer.size();
    closed_by_recorder = copy.packed;
    const int release = read_int();
    if (release != replay_release) {
        log_report('*', "playcontroller playback init fatal: release version mismatch. replay is ",
                   release, ", current is ", replay_release);
        // A file too short for the release number reads as release 0: name the real cause.
        if (!input)
            log_report('*', "playcontroller playback init fatal: replay ", path,
                       " is empty or cut short before its release number");
        return -1;
    }
    return 0;
}

void playcontroller_playback::close() {
    stream_buffer.close();
    if (!raw_path.empty()) unlink(raw_path.c_str());
    raw_path.clear();
}

bool playcontroller_playback::ended() {
    if (playback_stopped) input.setstate(std::ios::failbit);
    return !input;
}

void playcontroller_playback::report_ended(const char* operation, int slot, const char* outcome) {
    log_report('-', "playcontroller playback ", operation, ": the playback has ended, saveslot ",
               slot, " ", outcome);
}

int playcontroller_playback::read_int() {
    unsigned char bytes[4];
    if (!input) return 0;
    if (!stream_buffer.take(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        input.setstate(std::ios::eofbit | std::ios::failbit);
        return 0;
    }
    // Little-endian, as fget_int reads it.
    const std::uint32_t bits = bytes[0] | std::uint32_t{bytes[1]} << 8 |
                               std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24;
    return static_cast<std::int32_t>(bits);
}

int playcontroller_playback::peek_int() {
    const int value = read_int();
    if (input) stream_buffer.seek(stream_buffer.position() - 4);
    return value;
}

void playcontroller_playback::frames_ended_by_data_failure() {
    if (ended()) return;
    // A run that met the same failure ended its frames here too, so its shut-down's answers
    // come next; a run that went on is read no more, as after F12. Where a command cannot be
    // read, the shut-down reads up to it and its reader names it.
    const recorded_run run = look_ahead();
    if (run == recorded_run::goes_on || run == recorded_run::stopped) playback_stopped = true;
}

playcontroller_playback::recorded_run playcontroller_playback::look_ahead() {
    const std::int64_t here = stream_buffer.position();
    std::int64_t left = stream_bytes - here;
    recorded_run run = recorded_run::ends;
    // A shut-down asks only what scripts may ask, and is the last thing a recording holds; a run
    // that went on holds its next frame after the commands of this one (a reset's included),
    // and a damaged code is read as that too.
    for (long looked = 1;; ++looked) {
        if (looked % commands_between_keys == 0 && take_playback_keys()) {
            log_line('-',
                     "playcontroller playback: stopped while looking ahead through the recording; "
                     "it reads nothing more of it");
            playback_stopped = true;
            run = recorded_run::stopped;
            break;
        }
        if (left < 4) {
            if (left > 0) run = recorded_run::unreadable;
            break;
        }
        const int code = read_int();
        left -= 4;
        if (!is_script_command(code)) {
            run = recorded_run::goes_on;
            break;
        }
        if (skim_payload(code, left) != payload::whole) {
            run = recorded_run::unreadable;
            break;
        }
    }
    input.clear();
    stream_buffer.seek(here);
    return run;
}

playcontroller_playback::payload playcontroller_playback::skim_payload(int code,
                                                                       std::int64_t& left) {
    // The bytes are counted, not read, where their values tell nothing.
    const auto skip = [&](std::int64_t bytes) {
        if (left < bytes) return false;
        stream_buffer.seek(stream_buffer.position() + bytes);
        left -= bytes;
        return true;
    };
    const auto take_int = [&](int& value) {
        if (left < 4) return false;
        value = read_int();
        left -= 4;
        return static_cast<bool>(input);
    };
    const auto take_ints = [&](int count) { return skip(std::int64_t{4} * count); };
    const auto take_text = [&] {
        int length = 0;
        if (!take_int(length)) return payload::cut;
        if (length < 0) return payload::damaged;
        if (length > left) return length > max_answer_text ? payload::damaged : payload::cut;
        skip(length);
        return payload::whole;
    };
    const auto whole_if = [](bool there) { return there ? payload::whole : payload::cut; };
    int value = 0;
    switch (code) {
        case ct_start:
            return payload::whole;
        case ct_next_frame:
            return whole_if(take_ints(2));
        case ct_poll_event: {
            if (!take_int(value)) return payload::cut;
            if (value != 1) return payload::whole;
            if (!take_int(value)) return payload::cut;
            const int type = value & 0xff;
            int fields = 0;
            if (type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_MOUSEMOTION)
                fields = 6;
            else if (type == SDL_MOUSEBUTTONDOWN || type == SDL_MOUSEBUTTONUP)
                fields = 5;
            return whole_if(take_ints(fields));
        }
        case ct_load_saveslot: {
            if (!take_ints(1)) return payload::cut;
            const lua_record_extent extent = fskip_lua_object_extent(input, left);
            if (extent.outcome == lua_record_extent::whole) {
                left -= extent.bytes;
                return payload::whole;
            }
            return extent.outcome == lua_record_extent::cut ? payload::cut : payload::damaged;
        }
        case ct_get_saveslots: {
            int count = 0;
            if (!take_int(count)) return payload::cut;
            if (count > saveslot_count) return payload::damaged;
            for (int n = 0; n < count; ++n) {
                const payload name = take_text();
                if (name != payload::whole) return name;
                if (!take_int(value)) return payload::cut;
            }
            return payload::whole;
        }
        case ct_save_saveslot_answered:
            if (!take_ints(1) || !take_int(value)) return payload::cut;
            return value == 0 || value == 1 ? payload::whole : payload::damaged;
        case ct_set_usage_email:
        case ct_get_usage_email:
            return take_text();
        case ct_randomize_game_seed:
        case ct_del_saveslot:
        case ct_save_saveslot:
        case ct_get_key_state:
        case ct_gl_render_mode:
            return whole_if(take_ints(1));
        default:
            // No playback performs it: its line is the skip's.
            return payload::whole;
    }
}

bool playcontroller_playback::payload_cut(int code) {
    const std::int64_t after_code = stream_buffer.position();
    std::int64_t left = stream_bytes - after_code;
    const payload look = skim_payload(code, left);
    input.clear();
    stream_buffer.seek(after_code);
    if (look != payload::cut) return false;
    input.setstate(std::ios::failbit);
    return true;
}

bool playcontroller_playback::frame_cut() {
    const std::int64_t after_code = stream_buffer.position();
    // The look's bytes stay in memory for the frame that reads them next.
    stream_buffer.hold_from(after_code);
    const bool cut = recording_ends_in_frame(stream_bytes - after_code);
    input.clear();
    stream_buffer.seek(after_code);
    stream_buffer.release();
    if (cut) input.setstate(std::ios::failbit);
    return cut;
}

bool playcontroller_playback::recording_ends_in_frame(std::int64_t left) {
    // Costs a frame's bytes in memory and no Lua value: far less than running the frame. A
    // damaged or unknown command is not looked past; the playback reaches it, and its reader
    // names it, as in a recording that goes on.
    if (left < 8) return true;
    if (!frame_time_in_range(fget_double(input))) return false;
    left -= 8;
    for (;;) {
        if (left == 0) return !closed_by_recorder;
        if (left < 4) return true;
        const int code = read_int();
        left -= 4;
        if (code == ct_next_frame || !is_command_code(code)) return false;
        const std::int64_t payload_start = stream_buffer.position();
        const payload command = skim_payload(code, left);
        if (command != payload::whole) return command == payload::cut;
        if (code == ct_poll_event || code == ct_gl_render_mode) {
            const std::int64_t payload_end = stream_buffer.position();
            stream_buffer.seek(payload_start);
            const int value = read_int();
            if (code == ct_gl_render_mode && !pick_count_in_range(value)) return false;
            // The poll that found no event ends the frame's events, and the frame.
            if (code == ct_poll_event && value != 1) return false;
            SDL_Event event{};
            if (code == ct_poll_event && !read_event_fields(input, read_int() & 0xff, event))
                return false;
            stream_buffer.seek(payload_end);
        }
    }
}

bool playcontroller_playback::recorded_next_is(int asked) {
    if (ended()) return false;
    const int next = read_int();
    const bool same = next == asked || (is_save_command(asked) && is_save_command(next));
    // A command cut short is where the recording ends.
    if (input && !(same && payload_cut(next))) input.seekg(-4, std::ios::cur);
    if (!ended()) return same;
    leave_recording(0, asked);
    return false;
}

void playcontroller_playback::leave_recording(int found, int expected) {
    if (!input)
        log_report('-', "playcontroller playback: the recording ends where the run asks for ",
                   ct_to_name(expected), ", after a game data file failed to read");
    else
        log_report('-',
                   "playcontroller playback: after a game data file failed to read, the run "
                   "left the recorded one (found ",
                   ct_to_name(found), ", expected ", ct_to_name(expected),
                   "); the playback reads no more of the recording");
    input.setstate(std::ios::failbit);
}

void playcontroller_playback::end_stream(const std::string& what) {
    log_report('*', "playcontroller playback fatal: damaged replay, ", what);
    input.setstate(std::ios::failbit);
}

bool playcontroller_playback::check_next_command(int expected, bool whole_frame) {
    // A stream that ended before the run did still ends it below, through the skip's line;
    // after a data failure the run is ending already.
    if (ended() && (quit_flag || io_failure_flag)) return true;
    // A command whose payload the recording's end cuts off is met as that end, and so is a
    // frame that it holds only in part.
    const auto cut_off = [&](int found) {
        return found == expected && (whole_frame ? frame_cut() : payload_cut(found));
    };
    int found = read_int();
    if (cut_off(found)) found = 0;
    // After a data failure the run may take another path than the recorded one (a quit in the
    // same frame included): skipping ahead would hand it answers of other frames.
    if (found != expected && io_failure_flag) {
        leave_recording(found, expected);
        return true;
    }
    scratch_state scratch;
    while (found != expected && !quit_flag) {
        log_line('-',
                 "playcontroller playback check next command: error in replay command stream; "
                 "will attempt to skip ahead to next_frame");
        log_report('-', "--- found ", ct_to_name(found), ", expected ", ct_to_name(expected));
        input.seekg(-4, std::ios::cur);
        if (!scratch) scratch.reset(luaL_newstate());
        SDL_Event event{};
        skip_command(found, scratch.get(), &event);
        // The skip runs through recorded frames, each with its wait, inside one frame of the
        // game, which takes the player's keys only at its end: a stop must not wait for that.
        take_playback_keys();
        if (playback_stopped) {
            log_line('-',
                     "playcontroller playback check next command: stopped during the skip ahead; "
                     "the rest of the frame reads nothing more of the recording");
            input.setstate(std::ios::failbit);
            return true;
        }
        found = read_int();
        if (cut_off(found)) found = 0;
    }
    return true;
}

bool playcontroller_playback::perform(int code, lua_State* L, SDL_Event* event) {
    switch (code) {
        case ct_load_saveslot:
            replay_load_saveslot(-1, L);
            return true;
        case ct_start:
            replay_start();
            return true;
        case ct_next_frame:
            replay_next_frame(false);
            return true;
        case ct_poll_event:
            poll_event(event);
            return true;
        case ct_randomize_game_seed:
            randomize_game_seed();
            return true;
        case ct_get_saveslots:
            get_saveslots();
            return true;
        case ct_del_saveslot:
            replay_del_saveslot(-1);
            return true;
        case ct_save_saveslot:
        case ct_save_saveslot_answered:
            replay_save_saveslot(-1);
            return true;
        case ct_set_usage_email:
            set_usage_email("dump");
            return true;
        case ct_get_usage_email:
            get_usage_email();
            return true;
        case ct_get_key_state:
            get_key_state(-1);
            return true;
        default:
            return false;
    }
}

void playcontroller_playback::skip_command(int code, lua_State* L, SDL_Event* event) {
    if (perform(code, L, event)) return;
    log_report('!', "playcontroller playback skip command fatal: error in command stream, found ",
               code);
    quit_flag = true;
    // Where the stream goes on from here is unknown: shut-down's answers are not read from it.
    input.setstate(std::ios::failbit);
}

bool playcontroller_playback::dump(long long first, long long last) {
    scratch_state scratch(luaL_newstate());
    playback_time_factor = 0;
    while (!quit_flag) {
        if (quit_signal_came()) return false;
        const int code = read_int();
        input.seekg(-4, std::ios::cur);
        const long long offset = input ? static_cast<long long>(input.tellg()) : -1;
        if (offset > last)
            quit_flag = true;
        else if (offset > first)
            std::cout << offset << "," << ct_to_name(code) << std::endl;
        SDL_Event event{};
        if (!perform(code, scratch.get(), &event)) {
            log_report('!', "playcontroller playback: error in command stream, found ", code);
            quit_flag = true;
            break;
        }
    }
    // A skip ahead in a damaged recording reads the player's keys, and may have stopped the
    // listing for the quit signal.
    return !quit_signal_came();
}

void playcontroller_playback::start() {
    replay_start();
    // A run that ended before its first frame (a quit on a damaged save slot's page, which is
    // read from SDL and not recorded) holds no frame after its start: the playback, which shows
    // no such page, ends there too instead of meeting the recording's end in a frame. A run
    // ending already (an exit() at start-up, a data failure) ends as it would anyway. A command
    // that cannot be read is played up to, so that its reader names it; a stop while looking
    // has stopped the playback already.
    if (quit_flag || io_failure_flag || ended()) return;
    if (look_ahead() == recorded_run::ends) {
        log_line('-',
                 "playcontroller playback: the recording holds no frame, so the playback ends "
                 "before its first frame");
        quit_flag = true;
    }
}

void playcontroller_playback::replay_start() {
    check_next_command(ct_start);
    last_ticks = SDL_GetTicks();
}

double playcontroller_playback::next_frame() {
    return replay_next_frame(true);
}

double playcontroller_playback::replay_next_frame(bool whole_frame) {
    check_next_command(ct_next_frame, whole_frame);
    // Where the recording ends at a frame's start the check has ended the run, and the frame
    // is one the recorded run never ran. A stop by the player keeps its frame.
    frame_unrecorded = !input && quit_flag && !playback_stopped;
    const uint32_t now = SDL_GetTicks();
    const long long wait = 20 - static_cast<long long>(now - last_ticks);
    if (wait > 0) {
        const double scaled = wait * playback_time_factor;
        if (scaled >= 1) SDL_Delay(static_cast<Uint32>(std::min(scaled, 60000.0)));
    }
    last_ticks = now;
    const double recorded = fget_double(input);
    if (!input) return 0.0;
    if (!frame_time_in_range(recorded)) {
        end_stream("frame time out of range");
        return 0.0;
    }
    return recorded;
}

bool playcontroller_playback::frame_past_recording() const {
    return frame_unrecorded;
}

bool playcontroller_playback::poll_event(SDL_Event* event) {
    check_next_command(ct_poll_event);
    const int recorded = read_int();
    if (recorded == 0) return false;
    if (recorded != 1) {
        end_stream("event flag out of range");
        return false;
    }
    const int type = read_int() & 0xff;
    SDL_Event read{};
    read.type = static_cast<Uint8>(type);
    if (!input || !read_event_fields(input, type, read)) {
        end_stream("event cut short or out of range");
        return false;
    }
    *event = read;
    switch (type) {
        case SDL_MOUSEMOTION:
            mouse_buttons = read.motion.state;
            mouse_x = read.motion.x;
            mouse_y = read.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // A mask like the live controller's, not the button number.
            if (read.button.button >= 1 && read.button.button <= 8) {
                const int bit = SDL_BUTTON(read.button.button);
                mouse_buttons =
                    type == SDL_MOUSEBUTTONDOWN ? (mouse_buttons | bit) : (mouse_buttons & ~bit);
            }
            mouse_x = read.button.x;
            mouse_y = read.button.y;
            break;
        case SDL_ACTIVEEVENT:
        case SDL_VIDEOEXPOSE:
            log_line('!',
                     "playcontroller playback poll event warning: got activeevent or videoexpose");
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            break;
        default:
            log_report('!', "playcontroller playback poll event warning: unsupported event type ",
                       type);
            break;
    }
    return true;
}

int playcontroller_playback::get_mouse_state(int* x, int* y) {
    const vecco<int, 2> at = screen.window_to_view(mouse_x, mouse_y);
    if (x) *x = at[0];
    if (y) *y = at[1];
    return mouse_buttons;
}

int playcontroller_playback::randomize_game_seed() {
    check_next_command(ct_randomize_game_seed);
    const int seed = read_int();
    game::seed_RN(seed);
    return seed;
}

bool playcontroller_playback::get_key_state(int) {
    check_next_command(ct_get_key_state);
    return read_int() != 0;
}

int playcontroller_playback::gl_render_mode(int mode) {
    check_next_command(ct_gl_render_mode);
    int recorded = read_int();
    if (!pick_count_in_range(recorded)) {
        end_stream("pick hit count out of range");
        recorded = 0;
    }
    const int actual = glRenderMode(static_cast<GLenum>(mode));
    if (actual != recorded)
        log_report('!', "playcontroller playback gl render mode warning: recorded pick ", recorded,
                   " does not match gl pick ", actual, "; returning recorded pick");
    return recorded;
}

std::vector<saveslot> playcontroller_playback::get_saveslots() {
    check_next_command(ct_get_saveslots);
    const int count = read_int();
    std::vector<saveslot> slots;
    if (count > saveslot_count) {
        end_stream("save slot count out of range");
        return slots;
    }
    for (int n = 0; n < count; ++n) {
        saveslot slot;
        slot.filename = fget_string(input);
        slot.active = read_int() != 0;
        if (!input) {
            end_stream("save slot list cut short");
            return {};
        }
        slots.push_back(slot);
    }
    return slots;
}

void playcontroller_playback::load_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller playback load saveslot", slot);
    replay_load_saveslot(slot, L);
}

bool playcontroller_playback::reach_recorded(int code, const char* operation, int slot,
                                             const char* outcome) {
    if (!ended()) check_next_command(code);
    // Past the recording's end (a cut recording, or one that broke or was left after a data
    // failure) there is no recorded slot to read, so nothing is done.
    if (!ended()) return true;
    report_ended(operation, slot, outcome);
    return false;
}

void playcontroller_playback::replay_load_saveslot(int slot, lua_State* L) {
    if (!reach_recorded(ct_load_saveslot, "load saveslot", slot, "is not loaded")) return;
    const int recorded = read_int();
    log_report('-', "playcontroller playback load saveslot: loading ", slot, " vs ", recorded);
    fget_lua_object(L, input);
    lua_setglobal(L, "session_data");
}

bool playcontroller_playback::save_saveslot(int slot, lua_State*) {
    if (!is_valid_saveslot(slot)) {
        report_bad_saveslot("playcontroller playback save saveslot", slot);
        return false;
    }
    if (io_failure_flag) {
        // The recorded save is taken, so that a recording whose run met the same failure stays
        // in step; the answer is the refusal's, whatever the recorded run was told.
        if (recorded_next_is(ct_save_saveslot_answered)) replay_save_saveslot(slot);
        save_refused_after_data_failure("``" + saveslot_filename(slot) + "''");
        return false;
    }
    return replay_save_saveslot(slot);
}

bool playcontroller_playback::replay_save_saveslot(int slot) {
    // A recording made before saves answered holds the old command: its game went on as if
    // the save was written, so that is the answer it gets.
    const bool answered = peek_int() != ct_save_saveslot;
    if (!reach_recorded(answered ? ct_save_saveslot_answered : ct_save_saveslot, "save saveslot",
                        slot, "is not saved"))
        return false;
    log_report('-', "playcontroller playback save saveslot: saving ", slot, " vs ", read_int());
    if (!answered) return true;
    const int recorded = read_int();
    if (recorded != 0 && recorded != 1) {
        end_stream("save answer out of range");
        return false;
    }
    return recorded == 1;
}

void playcontroller_playback::del_saveslot(int slot) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller playback del saveslot", slot);
    if (io_failure_flag) {
        if (recorded_next_is(ct_del_saveslot)) replay_del_saveslot(slot);
        save_refused_after_data_failure("``" + saveslot_filename(slot) + "''", "is not deleted");
        return;
    }
    replay_del_saveslot(slot);
}

void playcontroller_playback::replay_del_saveslot(int slot) {
    if (!reach_recorded(ct_del_saveslot, "del saveslot", slot, "is not deleted")) return;
    log_report('-', "playcontroller playback del saveslot: deleted ", slot, " vs ", read_int());
}

void playcontroller_playback::set_usage_email(const std::string& address) {
    check_next_command(ct_set_usage_email);
    const bool readable = static_cast<bool>(input);
    const std::string recorded = fget_string(input);
    log_report('-', "playcontroller playback set usage email: set ", address, " vs ", recorded);
    if (readable && !input) end_stream("usage e-mail length out of range");
}

std::string playcontroller_playback::get_usage_email() {
    check_next_command(ct_get_usage_email);
    const bool readable = static_cast<bool>(input);
    const std::string recorded = fget_string(input);
    // Its payload was there (a cut is the recording's end), so a length it cannot take is damage.
    if (readable && !input) end_stream("usage e-mail length out of range");
    return recorded;
}
