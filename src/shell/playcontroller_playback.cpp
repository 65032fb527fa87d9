#include "shell/playcontroller_playback.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>

#include "script/game_rn.h"
#include "shell/globals.h"
#include "shell/playback_keys.h"
#include "shell/quit_signals.h"
#include "shell/playcontroller_replay_types.h"
#include "shell/saveslot_file.h"
#include "util/filehelp.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/save_transaction.h"
#include "render/screen_geometry.h"

using namespace playcontroller_replay_types;

namespace {

struct lua_state_closer {
    void operator()(lua_State* L) const { lua_close(L); }
};
using scratch_state = std::unique_ptr<lua_State, lua_state_closer>;

}  // namespace

int playcontroller_playback::init(const std::string& path) {
    return reader.open(path);
}

void playcontroller_playback::close() {
    reader.close();
}

bool playcontroller_playback::ended() {
    if (playback_stopped) input.setstate(std::ios::failbit);
    return !input;
}

void playcontroller_playback::report_ended(const char* operation, int slot, const char* outcome) {
    log_report('-', "playcontroller playback ", operation, ": the playback has ended, saveslot ",
               slot, " ", outcome);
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
    const recorded_run run = reader.look_ahead(take_playback_keys);
    if (run == recorded_run::stopped) {
        log_line('-',
                 "playcontroller playback: stopped while looking ahead through the recording; "
                 "it reads nothing more of it");
        playback_stopped = true;
    }
    return run;
}

bool playcontroller_playback::recorded_next_is(int asked) {
    if (ended()) return false;
    const int next = read_code();
    const bool same = next == asked || (is_save_command(asked) && is_save_command(next));
    // A command cut short is where the recording ends.
    if (input && !(same && reader.payload_cut(next))) input.seekg(-4, std::ios::cur);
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
        return found == expected && (whole_frame ? reader.frame_cut() : reader.payload_cut(found));
    };
    int found = read_code();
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
        found = read_code();
        if (cut_off(found)) found = 0;
    }
    return true;
}

int playcontroller_playback::read_code() {
    int code = reader.read_int();
    // Each takes at least 8 bytes, or ends the stream, where every read gives 0.
    while (code == ct_nested_calls) {
        replay_nested_calls();
        code = reader.read_int();
    }
    return code;
}

void playcontroller_playback::replay_nested_calls() {
    const std::int64_t end = reader.nested_calls_end();
    if (end == 0) return;  // the recording's end cuts them off
    if (end < 0) return end_stream("nested calls' length out of range or unlike their commands");
    reader.read_int();  // their length, which `end` holds
    scratch_state scratch(luaL_newstate());
    while (input && reader.position() < end) {
        // A run of calls may hold millions: a listing takes a quit between them as it does
        // between the top level's commands, and reads nothing more of the recording.
        if (listing && quit_signal_came()) {
            input.setstate(std::ios::failbit);
            return;
        }
        const int code = reader.peek_int();
        if (listing) list_command(reader.position(), code);
        SDL_Event event{};
        perform(code, scratch.get(), &event);
    }
    if (input && reader.position() != end) end_stream("nested calls unlike their length");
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
        case ct_gl_render_mode:
            // The recorded run's pick is taken without asking OpenGL: the playback made no pick
            // of its own there.
            replay_pick();
            return true;
        case ct_nested_calls:
            reader.read_int();
            replay_nested_calls();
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

bool playcontroller_playback::dump(std::FILE* file, long long first, long long last) {
    scratch_state scratch(luaL_newstate());
    playback_time_factor = 0;
    const dump_listing range{file, first, last};
    listing = &range;
    while (!quit_flag) {
        if (quit_signal_came()) break;
        const int code = reader.read_int();
        input.seekg(-4, std::ios::cur);
        const long long offset = input ? static_cast<long long>(input.tellg()) : -1;
        if (offset > last)
            quit_flag = true;
        else
            list_command(offset, code);
        SDL_Event event{};
        if (!perform(code, scratch.get(), &event)) {
            log_report('!', "playcontroller playback: error in command stream, found ", code);
            quit_flag = true;
            break;
        }
    }
    listing = nullptr;
    // A skip ahead in a damaged recording reads the player's keys, and may have stopped the
    // listing for the quit signal.
    return !quit_signal_came();
}

void playcontroller_playback::list_command(long long offset, int code) {
    if (offset > listing->first && offset <= listing->last)
        std::fprintf(listing->file, "%lld,%s\n", offset, ct_to_name(code).c_str());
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
    if (!playcontroller_replay_reader::frame_time_in_range(recorded)) {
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
    const int recorded = reader.read_int();
    if (recorded == 0) return false;
    if (recorded != 1) {
        end_stream("event flag out of range");
        return false;
    }
    const int type = reader.read_int() & 0xff;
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
    const int seed = reader.read_int();
    game::seed_RN(seed);
    return seed;
}

bool playcontroller_playback::get_key_state(int) {
    check_next_command(ct_get_key_state);
    return reader.read_int() != 0;
}

int playcontroller_playback::replay_pick() {
    check_next_command(ct_gl_render_mode);
    const int recorded = reader.read_int();
    if (playcontroller_replay_reader::pick_count_in_range(recorded)) return recorded;
    end_stream("pick hit count out of range");
    return 0;
}

int playcontroller_playback::gl_render_mode(int mode) {
    const int recorded = replay_pick();
    const int actual = glRenderMode(static_cast<GLenum>(mode));
    if (actual != recorded)
        log_report('!', "playcontroller playback gl render mode warning: recorded pick ", recorded,
                   " does not match gl pick ", actual, "; returning recorded pick");
    return recorded;
}

std::vector<saveslot> playcontroller_playback::get_saveslots() {
    check_next_command(ct_get_saveslots);
    const int count = reader.read_int();
    std::vector<saveslot> slots;
    if (count > saveslot_count) {
        end_stream("save slot count out of range");
        return slots;
    }
    for (int n = 0; n < count; ++n) {
        saveslot slot;
        slot.filename = fget_string(input);
        slot.active = reader.read_int() != 0;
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
    const int recorded = reader.read_int();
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
    const bool answered = reader.peek_int() != ct_save_saveslot;
    if (!reach_recorded(answered ? ct_save_saveslot_answered : ct_save_saveslot, "save saveslot",
                        slot, "is not saved"))
        return false;
    log_report('-', "playcontroller playback save saveslot: saving ", slot, " vs ",
               reader.read_int());
    if (!answered) return true;
    const int recorded = reader.read_int();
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
    log_report('-', "playcontroller playback del saveslot: deleted ", slot, " vs ",
               reader.read_int());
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
