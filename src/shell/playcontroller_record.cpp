#include "shell/playcontroller_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "shell/playcontroller_replay_types.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/lua_value_record.h"
#include "util/regular_file.h"

using namespace playcontroller_replay_types;

// Every command but a script's overlong e-mail address fits in one nested_calls command: a
// load is its code, its slot and a value record.
static_assert(std::size_t{max_nested_calls_bytes} > 8 + lua_value_record_max_bytes);

namespace {

// Where the next byte goes, from the buffer itself: a stream's tellp costs a sentry each call,
// and every recorded command takes this.
std::streamoff write_position(std::stringstream& bytes) {
    return bytes.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::out);
}

}  // namespace

playcontroller_record::~playcontroller_record() {
    if (!file_name.empty()) finish();
}

void playcontroller_record::init(playcontroller* wrapped, const std::string& path) {
    wrapped_controller = wrapped ? wrapped : &idle;
    file_name = path;
    // Read and write, so that the close compresses what this descriptor wrote, whatever the
    // name leads to by then; a file the player may only write is still recorded into, and
    // kept uncompressed at the close, which says so.
    regular_file opened = open_regular_file(path, O_RDWR | O_CREAT | O_TRUNC);
    if (!opened.is_open() && opened.error == EACCES)
        opened = open_regular_file(path, O_WRONLY | O_CREAT | O_TRUNC);
    if (opened.not_regular) {
        // A pipe or a device takes no recording that can be played back or compressed; it is
        // left as it is, and this is the only line about it.
        refused = true;
        return log_report('*', "playcontroller record init fatal: ``", path,
                          "'' is not a regular file; the run is not recorded");
    }
    if (!opened.is_open())
        return log_report('*', "playcontroller record init fatal: couldn't create ``", path, "''");
    file = opened.fd;
    created = true;
    fput_int(held, replay_release);
    // Even a run killed before its first frame ends leaves a file that names its release. A
    // file that takes none of it (a full disk) was made all the same: the close says so.
    write_out();
}

void playcontroller_record::write_out() {
    const std::string bytes = held.str();
    held.str(std::string());
    frame_in_progress = false;
    if (!recording()) return;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // What the disk took of this write is on the file; the rest, and everything after,
            // would land after a gap in the run, so none of it is tried again.
            write_failed = true;
            return;
        }
        done += static_cast<std::size_t>(put);
        landed += static_cast<std::uintmax_t>(put);
    }
}

bool playcontroller_record::finish() {
    // The last word on a recording says what the disk holds: with no file there is nothing
    // to keep, uncompressed or not. A path that is no file was named at the start, once.
    if (refused) return false;
    if (!created) {
        log_report('*', "playcontroller record fatal: nothing was recorded, ``", file_name,
                   "'' could not be created");
        return false;
    }
    write_out();
    struct stat written {};
    std::string content;
    bool kept = false;
    if (::fstat(file, &written) != 0 || still_in_place(written)) {
        if (write_failed || cut_at_value) {
            report_cut();
        } else {
            kept = read_back(content);
            // A file the player may only write (opened write-only), or one whose read fails,
            // cannot be compressed: it stays as it was written.
            if (!kept) report_not_compressed();
        }
    }
    ::close(std::exchange(file, -1));
    if (!kept) return false;
    const std::string packed = file_name + ".gz";
    bool compressed = false;
    // A pipe or a device at the packed name would hold the close or swallow the recording; it
    // is left as it is, and the recording stays uncompressed.
    const regular_file packed_file = open_regular_file(packed, O_WRONLY | O_CREAT | O_TRUNC);
    gzFile gz = packed_file.is_open() ? gzdopen(packed_file.fd, "wb") : nullptr;
    if (gz) {
        const int put = gzwrite(gz, content.data(), static_cast<unsigned>(content.size()));
        compressed = put == static_cast<int>(content.size());
        compressed = gzclose(gz) == Z_OK && compressed;
        // Renamed over the recording unsynced, a power loss could leave the name on bytes the
        // disk never took, and the recording gone with them.
        compressed = compressed && ofstream_atomic::sync_to_disk(packed) == 0;
    } else if (packed_file.is_open()) {
        ::close(packed_file.fd);
    }
    if (compressed && !content.empty() && force_rename(packed, file_name) == 0) return true;
    if (packed_file.is_open()) unlink(packed.c_str());
    report_not_compressed();
    return false;
}

void playcontroller_record::report_not_compressed() {
    log_report('*', "playcontroller record fatal: couldn't compress ``", file_name,
               "'', keeping it uncompressed");
}

bool playcontroller_record::still_in_place(const struct stat& written) {
    struct stat named {};
    const bool name_there = ::stat(file_name.c_str(), &named) == 0;
    if (name_there && named.st_dev == written.st_dev && named.st_ino == written.st_ino) return true;
    // The file at the name now is another program's or the player's: it is not touched.
    if (written.st_nlink == 0 && !name_there)
        log_report('*', "playcontroller record fatal: ``", file_name,
                   "'' was deleted while the game ran, and the recording with it");
    else if (written.st_nlink == 0)
        log_report('*', "playcontroller record fatal: ``", file_name,
                   "'' was replaced by another file while the game ran, which is left as it "
                   "is; the recording is lost");
    else if (!name_there)
        log_report('*', "playcontroller record fatal: ``", file_name,
                   "'' was moved away while the game ran; the recording is kept uncompressed "
                   "under its new name");
    else
        log_report('*', "playcontroller record fatal: ``", file_name,
                   "'' was replaced by another file while the game ran, which is left as it "
                   "is; the recording, moved away, is kept uncompressed under its new name");
    return false;
}

bool playcontroller_record::read_back(std::string& content) {
    content.clear();
    char piece[16384];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(file, piece, sizeof piece, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        content.append(piece, static_cast<std::size_t>(got));
        at += got;
    }
}

void playcontroller_record::report_cut() {
    // A value the recording could not hold ended it; where the disk then refused part of what
    // came before, the disk is what the file's size is down to, and is named below.
    if (cut_at_value && !write_failed)
        return log_report('*', "playcontroller record fatal: couldn't record all of ``", file_name,
                          "'', a value of the run was past what a recording can hold: the "
                          "recording is cut short before it, the file holds its first ",
                          landed,
                          " bytes, kept uncompressed; a playback of it ends where it was cut");
    // The release number alone holds nothing of the run.
    if (landed <= sizeof(std::int32_t))
        return log_report('*', "playcontroller record fatal: nothing was recorded, ``", file_name,
                          "'' could not be written and holds none of the run");
    // The writes land in order, so these are the run's first bytes; the last command may be
    // cut inside, and a playback reads up to the cut and ends there.
    log_report('*', "playcontroller record fatal: couldn't write all of ``", file_name,
               "'': the recording is cut short, the disk holds its first ", landed,
               " bytes, kept uncompressed; a playback of it ends where it was cut");
}

void playcontroller_record::cut_at_refused_value() {
    // A recording already cut or never made has said so, and takes nothing more anyway.
    if (!recording()) return;
    // In a frame the cut falls at the frame's time: a frame held up to its events' end counts
    // as whole, and its playback would run the update up to the load and on past it with
    // another session than the run had. Elsewhere (start-up, a reset before its frame's time,
    // shut-down) it falls before the outermost call in progress, which is written whole or not
    // at all, so that the answers before it still play.
    const std::streamoff cut = frame_in_progress ? frame_start : outermost_start;
    std::string kept = held.str();
    kept.resize(std::min(kept.size(), static_cast<std::size_t>(cut)));
    held.str(kept);
    held.clear();
    write_out();
    cut_at_value = true;
    log_report('*', "playcontroller record fatal: a value of the run was past what ``", file_name,
               "'' can hold: the recording is cut short before it, at its first ", landed,
               " bytes, and records nothing more");
}

playcontroller_record::recorded_call::recorded_call(playcontroller_record& recorder, int code)
    : recorder(recorder),
      bytes(recorder.calls_in_progress == 0
                ? recorder.held
                : recorder.holds[recorder.calls_in_progress - 1]->bytes),
      start(write_position(bytes)) {
    if (recorder.calls_in_progress == 0) recorder.outermost_start = start;
    if (recorder.holds.size() == recorder.calls_in_progress)
        recorder.holds.push_back(std::make_unique<calls_made>());
    ++recorder.calls_in_progress;
    fput_int(bytes, code);
}

playcontroller_record::recorded_call::~recorded_call() {
    // Only a refused value fails a hold, and this call's payload is what was refused: the
    // calls that enclose it are ended with it.
    if (bytes.fail()) recorder.cut_at_refused_value();
    calls_made& made = *recorder.holds[--recorder.calls_in_progress];
    calls_made* const enclosing = recorder.calls_in_progress == 0
                                      ? nullptr
                                      : recorder.holds[recorder.calls_in_progress - 1].get();
    if (!made.ends.empty() || made.bytes.fail()) recorder.put_ahead(bytes, start, made, enclosing);
    // The end of a whole command is where the enclosing call's hold may be split.
    if (enclosing) enclosing->ends.push_back(write_position(bytes));
}

void playcontroller_record::put_ahead(std::stringstream& out, std::streamoff start,
                                      calls_made& made, calls_made* enclosing) {
    const std::streamoff end = write_position(out);
    if (out.fail() || made.bytes.fail() || start < 0 || end < start) {
        // A hold that could not take a command (a value its bounds refused) loses it and what
        // follows, as the frame's bytes do.
        out.setstate(std::ios::failbit);
    } else {
        std::string command(static_cast<std::size_t>(end - start), '\0');
        out.seekg(start);
        out.read(command.data(), static_cast<std::streamsize>(command.size()));
        out.seekp(start);
        if (enclosing) {
            // Inside another call they are that call's too, and go out with its own.
            const std::string calls = made.bytes.str();
            out.write(calls.data(), static_cast<std::streamsize>(calls.size()));
            for (const std::streamoff call_end : made.ends)
                enclosing->ends.push_back(start + call_end);
        } else {
            put_nested_calls(out, made);
        }
        out.write(command.data(), static_cast<std::streamsize>(command.size()));
    }
    made.bytes.str(std::string());
    made.bytes.clear();
    made.ends.clear();
}

void playcontroller_record::put_nested_calls(std::ostream& out, const calls_made& made) {
    const std::string calls = made.bytes.str();
    std::streamoff group = 0;  // where the commands not yet written begin
    std::streamoff at = 0;     // where the next command begins
    const auto wrap = [&](std::streamoff to) {
        if (to > group) {
            fput_int(out, ct_nested_calls);
            fput_int(out, static_cast<int>(to - group));
            out.write(calls.data() + group, static_cast<std::streamsize>(to - group));
        }
        group = to;
    };
    for (const std::streamoff end : made.ends) {
        if (end - group > max_nested_calls_bytes) {
            wrap(at);
            if (end - at > max_nested_calls_bytes) {
                // Longer than any nested_calls command may be (a script's e-mail address of tens
                // of megabytes): it goes ahead unwrapped, as every such command went before they
                // were held apart, and a playback meets it out of place and performs it as a skip
                // ahead does, with the skip's two lines.
                out.write(calls.data() + at, static_cast<std::streamsize>(end - at));
                group = end;
            }
        }
        at = end;
    }
    wrap(at);
}

void playcontroller_record::load_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller record load saveslot", slot);
    recorded_call call(*this, ct_load_saveslot);
    fput_int(call.out(), slot);
    wrapped_controller->load_saveslot(slot, L);
    // Past a refused value nothing is recorded, and later ones are not refused again.
    if (cut_at_value) return;
    lua_getglobal(L, "session_data");
    fput_lua_object(L, -1, call.out());
    lua_pop(L, 1);
}

bool playcontroller_record::save_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot)) {
        report_bad_saveslot("playcontroller record save saveslot", slot);
        return false;
    }
    recorded_call call(*this, ct_save_saveslot_answered);
    fput_int(call.out(), slot);
    const bool answer = wrapped_controller->save_saveslot(slot, L);
    fput_int(call.out(), answer ? 1 : 0);
    return answer;
}

void playcontroller_record::del_saveslot(int slot) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller record del saveslot", slot);
    recorded_call call(*this, ct_del_saveslot);
    fput_int(call.out(), slot);
    wrapped_controller->del_saveslot(slot);
}

void playcontroller_record::set_usage_email(const std::string& address) {
    recorded_call call(*this, ct_set_usage_email);
    fput_string(call.out(), address);
    wrapped_controller->set_usage_email(address);
}

std::string playcontroller_record::get_usage_email() {
    recorded_call call(*this, ct_get_usage_email);
    std::string answer = wrapped_controller->get_usage_email();
    fput_string(call.out(), answer);
    return answer;
}

std::vector<saveslot> playcontroller_record::get_saveslots() {
    recorded_call call(*this, ct_get_saveslots);
    std::vector<saveslot> slots = wrapped_controller->get_saveslots();
    fput_int(call.out(), static_cast<int>(slots.size()));
    for (const saveslot& slot : slots) {
        fput_string(call.out(), slot.filename);
        fput_int(call.out(), slot.active ? 1 : 0);
    }
    return slots;
}

void playcontroller_record::start() {
    {
        recorded_call call(*this, ct_start);
        wrapped_controller->start();
    }
    // The first frame (a reset that loads the title or a world) is long: a run killed in it
    // still leaves start-up's answers, whose playback then ends before any frame.
    write_out();
}

double playcontroller_record::next_frame() {
    frame_start = write_position(held);
    frame_in_progress = true;
    recorded_call call(*this, ct_next_frame);
    const double answer = wrapped_controller->next_frame();
    fput_double(call.out(), answer);
    return answer;
}

bool playcontroller_record::poll_event(SDL_Event* event) {
    recorded_call call(*this, ct_poll_event);
    const bool answer = wrapped_controller->poll_event(event);
    fput_int(call.out(), answer ? 1 : 0);
    if (!answer) return false;
    fput_int(call.out(), event->type);
    write_event_fields(call.out(), *event);
    if (!is_described_event_type(event->type))
        log_report('!', "playcontroller record poll event warning: unsupported event type ",
                   static_cast<int>(event->type));
    return true;
}

int playcontroller_record::randomize_game_seed() {
    recorded_call call(*this, ct_randomize_game_seed);
    const int answer = wrapped_controller->randomize_game_seed();
    fput_int(call.out(), answer);
    return answer;
}

void playcontroller_record::frame_ended() {
    write_out();
}

int playcontroller_record::get_mouse_state(int* x, int* y) {
    return wrapped_controller->get_mouse_state(x, y);
}

bool playcontroller_record::get_key_state(int key) {
    recorded_call call(*this, ct_get_key_state);
    const bool answer = wrapped_controller->get_key_state(key);
    fput_int(call.out(), answer ? 1 : 0);
    return answer;
}

int playcontroller_record::gl_render_mode(int mode) {
    recorded_call call(*this, ct_gl_render_mode);
    const int answer = wrapped_controller->gl_render_mode(mode);
    fput_int(call.out(), answer);
    return answer;
}
