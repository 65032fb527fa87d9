#include "shell/playcontroller_record.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>

#include "shell/playcontroller_replay_types.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/lua_value_record.h"

using namespace playcontroller_replay_types;

namespace {

// The size of the file on the disk; 0 when there is none.
std::uintmax_t bytes_on_disk(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

}  // namespace

playcontroller_record::~playcontroller_record() {
    if (!file_name.empty()) finish();
}

void playcontroller_record::init(playcontroller* wrapped, const std::string& path) {
    wrapped_controller = wrapped ? wrapped : &idle;
    file_name = path;
    output.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    created = output.is_open();
    fput_int(output, replay_release);
    // Even a run killed before its first frame ends leaves a file that names its release.
    output.flush();
    if (!output)
        log_report('*', "playcontroller record init fatal: couldn't create ``", path, "''");
}

bool playcontroller_record::finish() {
    // The last word on a recording says what the disk holds: with no file there is nothing
    // to keep, uncompressed or not.
    if (!created) {
        log_report('*', "playcontroller record fatal: nothing was recorded, ``", file_name,
                   "'' could not be created");
        return false;
    }
    const bool written = output.good();
    // A write that failed leaves its bytes in the stream, and closing tries them all again:
    // had the disk room again by then, they would land after the part of them that did,
    // repeating it. What the disk held before the close is the run's own beginning.
    const std::uintmax_t before_close = bytes_on_disk(file_name);
    output.close();
    if (!written || output.fail()) {
        // A close that failed by itself wrote its buffer once: what landed then is the run's.
        report_cut(written ? bytes_on_disk(file_name) : before_close);
        return false;
    }
    std::string content;
    {
        std::ifstream in(file_name, std::ios::binary);
        content = fget_buffer(in);
    }
    const std::string packed = file_name + ".gz";
    bool compressed = false;
    if (gzFile gz = gzopen(packed.c_str(), "wb")) {
        const int put = gzwrite(gz, content.data(), static_cast<unsigned>(content.size()));
        compressed = put == static_cast<int>(content.size());
        compressed = gzclose(gz) == Z_OK && compressed;
    }
    if (compressed && !content.empty() && force_rename(packed, file_name) == 0) return true;
    unlink(packed.c_str());
    log_report('*', "playcontroller record fatal: couldn't compress ``", file_name,
               "'', keeping it uncompressed");
    return false;
}

void playcontroller_record::report_cut(std::uintmax_t landed) {
    std::error_code ignored;
    std::filesystem::resize_file(file_name, landed, ignored);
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

void playcontroller_record::put_code(int code) {
    fput_int(output, code);
}

void playcontroller_record::load_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller record load saveslot", slot);
    put_code(ct_load_saveslot);
    fput_int(output, slot);
    wrapped_controller->load_saveslot(slot, L);
    lua_getglobal(L, "session_data");
    fput_lua_object(L, -1, output);
    lua_pop(L, 1);
}

bool playcontroller_record::save_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot)) {
        report_bad_saveslot("playcontroller record save saveslot", slot);
        return false;
    }
    put_code(ct_save_saveslot_answered);
    fput_int(output, slot);
    const bool answer = wrapped_controller->save_saveslot(slot, L);
    fput_int(output, answer ? 1 : 0);
    return answer;
}

void playcontroller_record::del_saveslot(int slot) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller record del saveslot", slot);
    put_code(ct_del_saveslot);
    fput_int(output, slot);
    wrapped_controller->del_saveslot(slot);
}

void playcontroller_record::set_usage_email(const std::string& address) {
    put_code(ct_set_usage_email);
    fput_string(output, address);
    wrapped_controller->set_usage_email(address);
}

std::string playcontroller_record::get_usage_email() {
    put_code(ct_get_usage_email);
    std::string answer = wrapped_controller->get_usage_email();
    fput_string(output, answer);
    return answer;
}

std::vector<saveslot> playcontroller_record::get_saveslots() {
    put_code(ct_get_saveslots);
    std::vector<saveslot> slots = wrapped_controller->get_saveslots();
    fput_int(output, static_cast<int>(slots.size()));
    for (const saveslot& slot : slots) {
        fput_string(output, slot.filename);
        fput_int(output, slot.active ? 1 : 0);
    }
    return slots;
}

void playcontroller_record::start() {
    wrapped_controller->start();
    put_code(ct_start);
    // The first frame (a reset that loads the title or a world) is long: a run killed in it
    // still leaves start-up's answers, whose playback then ends before any frame.
    output.flush();
}

double playcontroller_record::next_frame() {
    const double answer = wrapped_controller->next_frame();
    put_code(ct_next_frame);
    fput_double(output, answer);
    return answer;
}

bool playcontroller_record::poll_event(SDL_Event* event) {
    const bool answer = wrapped_controller->poll_event(event);
    put_code(ct_poll_event);
    fput_int(output, answer ? 1 : 0);
    if (!answer) return false;
    fput_int(output, event->type);
    write_event_fields(output, *event);
    if (!is_described_event_type(event->type))
        log_report('!', "playcontroller record poll event warning: unsupported event type ",
                   static_cast<int>(event->type));
    return true;
}

int playcontroller_record::randomize_game_seed() {
    const int answer = wrapped_controller->randomize_game_seed();
    put_code(ct_randomize_game_seed);
    fput_int(output, answer);
    return answer;
}

void playcontroller_record::frame_ended() {
    // A write the disk refused leaves the stream failed and its bytes held, and no later
    // flush writes more: the file stays the run's first bytes, which finish() measures.
    output.flush();
}

int playcontroller_record::get_mouse_state(int* x, int* y) {
    return wrapped_controller->get_mouse_state(x, y);
}

bool playcontroller_record::get_key_state(int key) {
    const bool answer = wrapped_controller->get_key_state(key);
    put_code(ct_get_key_state);
    fput_int(output, answer ? 1 : 0);
    return answer;
}

int playcontroller_record::gl_render_mode(int mode) {
    const int answer = wrapped_controller->gl_render_mode(mode);
    put_code(ct_gl_render_mode);
    fput_int(output, answer);
    return answer;
}
