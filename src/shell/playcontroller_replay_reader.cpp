#include "shell/playcontroller_replay_reader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "shell/playcontroller.h"
#include "shell/playcontroller_replay_types.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/regular_file.h"

using namespace playcontroller_replay_types;

namespace {

constexpr int unpack_piece = 16384;

// What a script's game function may ask of the controller, at shut-down too (a pick, from the
// explore mode's close), and the calls that a load's new-game script makes meanwhile.
bool is_script_command(int code) {
    switch (code) {
        case ct_nested_calls:
        case ct_gl_render_mode:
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

// What may come among a call's nested calls: any command but another run of them, and the frame
// loop's own, the start and a frame's end, which no call makes and which would wait out their
// frames where F12 and a quit are not read.
bool may_be_nested(int code) {
    return is_command_code(code) && code != ct_nested_calls && code != ct_start &&
           code != ct_next_frame;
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
    // Its gzip stream ended before its end (a copy that stopped short): the copy holds what
    // the stream held up to there, as the recording would uncompressed.
    bool cut = false;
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
        gzerror(gz, &kind);
        if (got >= 0)
            result.cut = kind == Z_BUF_ERROR;  // zlib's "unexpected end of file"
        else if (kind == Z_ERRNO)
            result.read_error = read_error;
        else
            result.damaged = true;
        gzclose(gz);
    } else {
        close(recording);
    }
    raw.close();
    result.written = !raw.fail();
    return result;
}

}  // namespace

playcontroller_replay_reader::~playcontroller_replay_reader() {
    close();
}

int playcontroller_replay_reader::open(const std::string& path) {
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
    // A compressed recording cut short was compressed whole and then cut: only what its
    // stream holds was closed by the recorder, so it reads as the same bytes uncompressed.
    closed_by_recorder = copy.packed && !copy.cut;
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

void playcontroller_replay_reader::close() {
    stream_buffer.close();
    if (!raw_path.empty()) unlink(raw_path.c_str());
    raw_path.clear();
}

bool playcontroller_replay_reader::frame_time_in_range(double seconds) {
    return std::isfinite(seconds) && seconds >= 0 && seconds <= max_frame_seconds;
}

bool playcontroller_replay_reader::pick_count_in_range(int hits) {
    return hits >= -1 && hits <= max_pick_hits;
}

int playcontroller_replay_reader::read_int() {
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

int playcontroller_replay_reader::peek_int() {
    const int value = read_int();
    if (input) stream_buffer.seek(stream_buffer.position() - 4);
    return value;
}

playcontroller_replay_reader::recorded_run playcontroller_replay_reader::look_ahead(
    bool (*stop_asked)()) {
    const std::int64_t here = stream_buffer.position();
    std::int64_t left = stream_bytes - here;
    recorded_run run = recorded_run::ends;
    // A shut-down asks only what scripts may ask, and is the last thing a recording holds; a run
    // that went on holds its next frame after the commands of this one (a reset's included),
    // and a damaged code is read as that too.
    for (long looked = 1;; ++looked) {
        if (looked % commands_between_keys == 0 && stop_asked()) {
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

playcontroller_replay_reader::payload playcontroller_replay_reader::skim_payload(
    int code, std::int64_t& left) {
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
        case ct_nested_calls: {
            int length = 0;
            if (!take_int(length)) return payload::cut;
            if (length <= 0 || length > max_nested_calls_bytes) return payload::damaged;
            if (length > left) return payload::cut;
            // The bytes are there: a command that does not end inside them is damage.
            std::int64_t inside = length;
            while (inside > 0) {
                if (inside < 4) return payload::damaged;
                const int nested = read_int();
                inside -= 4;
                if (!may_be_nested(nested) || skim_payload(nested, inside) != payload::whole)
                    return payload::damaged;
            }
            left -= length;
            return payload::whole;
        }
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

bool playcontroller_replay_reader::payload_cut(int code) {
    const std::int64_t after_code = stream_buffer.position();
    std::int64_t left = stream_bytes - after_code;
    const payload look = skim_payload(code, left);
    input.clear();
    stream_buffer.seek(after_code);
    if (look != payload::cut) return false;
    input.setstate(std::ios::failbit);
    return true;
}

std::int64_t playcontroller_replay_reader::nested_calls_end() {
    const std::int64_t after_code = stream_buffer.position();
    std::int64_t left = stream_bytes - after_code;
    const payload look = skim_payload(ct_nested_calls, left);
    input.clear();
    stream_buffer.seek(after_code);
    if (look == payload::whole) return stream_bytes - left;
    if (look == payload::damaged) return -1;
    input.setstate(std::ios::failbit);
    return 0;
}

bool playcontroller_replay_reader::frame_cut() {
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

bool playcontroller_replay_reader::recording_ends_in_frame(std::int64_t left) {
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
