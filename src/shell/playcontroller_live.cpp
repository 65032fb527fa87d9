/*
 * Answers the play controller's questions from the running system. Save slots are files in the
 * per-user folder that are listed, validated, written, loaded and deleted; the usage e-mail is
 * kept in a file of its own; the seed comes from the system clock; frame time is paced through the
 * frame_clock. next_frame takes SDL's key-state array, which get_key_state reads until the next
 * frame. Saving and deleting are refused after a data failure, and a save also fails once an
 * earlier file of the same frame's save transaction has failed.
 */
#include "shell/playcontroller_live.h"

#include <GL/glew.h>

#include <unistd.h>

#include <ctime>
#include <fstream>

#include "script/game_include.h"
#include "script/game_rn.h"
#include "shell/globals.h"
#include "shell/quit_signals.h"
#include "shell/saveslot_file.h"
#include "util/filehelp.h"
#include "util/key_names.h"
#include "util/log.h"
#include "util/ofstream_atomic.h"
#include "util/regular_stream.h"
#include "util/save_scope.h"
#include "util/save_transaction.h"
#include "render/screen_geometry.h"

namespace {

constexpr const char* newgame_script = "session_data_newgame";

// Takes the new-game script off the include-once record, so that every new-game load runs
// it afresh instead of leaving what an earlier game made of session_data.
void forget_newgame_script(lua_State* L) {
    lua_pushliteral(L, "LIB");
    // LIB is read raw from the globals; only when it is a table is the script's path key set to
    // nil in it.
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_istable(L, -1)) {
        const std::string path = std::string("game/") + newgame_script + ".lua";
        lua_pushlstring(L, path.data(), path.size());
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    // Pops LIB, or whatever non-table stood there, so the stack is left as it was found.
    lua_pop(L, 1);
}

}  // namespace

std::string usage_email_path() {
    return get_user_folder() + "usage_email.txt";
}

std::vector<saveslot> playcontroller_live::get_saveslots() {
    // Loading and deleting read the list first: a slot saved earlier in the frame lands here.
    settle_before_load(get_user_folder());
    std::vector<saveslot> slots;
    for (int n = 0; n < saveslot_count; ++n) {
        saveslot slot;
        slot.filename = saveslot_filename(n);
        const std::string path = get_user_folder() + slot.filename;
        slot.active = fexist(path);
        // A file that exists but fails validation is listed as inactive and corrupted, so a load
        // starts a new game from it and a delete refuses it.
        if (slot.active && !validate_saveslot_file(path, slot.filename)) {
            log_report('!', "playcontroller live get fileslots: could not validate slot ", n,
                       ", setting inactive");
            slot.active = false;
            slot.corrupted = true;
        }
        slots.push_back(slot);
    }
    return slots;
}

bool playcontroller_live::save_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot)) {
        report_bad_saveslot("playcontroller live save saveslot", slot);
        return false;
    }
    // Not through the slot list, which would put the frame's save in place before the slot.
    const std::string filename = saveslot_filename(slot);
    if (save_refused_after_data_failure("``" + filename + "''")) return false;
    log_report('-', "playcontroller live save saveslot: saving session to ``", filename, "''");
    // A frame's save is put in place whole or not at all: once one of its files has failed,
    // the slot would never be written, so the game hears so now and the slot keeps its file.
    if (const save_transaction* frame = open_save(); frame && frame->failed_file()) {
        log_report('*', "playcontroller live save saveslot fatal: ``", filename,
                   "'' is not saved: ``", *frame->failed_file(),
                   "'', saved before it in this frame, could not be written, so none of the "
                   "frame's files is replaced");
        return false;
    }
    // session_data is pushed so the writer finds it at index -1, and it is popped whatever the
    // outcome.
    lua_getglobal(L, "session_data");
    const bool written = write_saveslot_file(get_user_folder() + filename, L, -1);
    lua_pop(L, 1);
    if (!written)
        log_report('*', "playcontroller live save saveslot fatal: couldn't write ``", filename,
                   "''");
    return written;
}

void playcontroller_live::load_saveslot(int slot, lua_State* L) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller live load saveslot", slot);
    // The list is read afresh, so a slot that fails validation now is loaded as a new game instead
    // of being read.
    const saveslot record = get_saveslots()[slot];
    if (record.active) {
        log_report('-',
                   "playcontroller live load saveslot: saveslot is active, loading from file ``",
                   record.filename, "''");
        read_saveslot_value(get_user_folder() + record.filename, L);
        // lua_setglobal takes the value that read_saveslot_value left on top of the stack.
        lua_setglobal(L, "session_data");
        return;
    }
    log_line('-', "playcontroller live: save slot is inactive, so loading default session data");
    forget_newgame_script(L);
    game::include(L, newgame_script);
}

void playcontroller_live::del_saveslot(int slot) {
    if (!is_valid_saveslot(slot))
        return report_bad_saveslot("playcontroller live del saveslot", slot);
    if (save_refused_after_data_failure("``" + saveslot_filename(slot) + "''", "is not deleted"))
        return;
    const saveslot record = get_saveslots()[slot];
    // Only an active slot's file is removed; an inactive or corrupted slot is reported and its
    // file stays on disk.
    if (record.active)
        unlink((get_user_folder() + record.filename).c_str());
    else
        log_report('*', "playcontroller live del saveslot fatal: slot ", slot, "isn't active");
}

void playcontroller_live::set_usage_email(const std::string& address) {
    set_track_usage_email(address);
    ofstream_atomic out(usage_email_path(), std::ios::out);
    out << address << '\n';
    out.close();
}

std::string playcontroller_live::get_usage_email() {
    regular_stream in(usage_email_path(), std::ios::in);
    if (in.opened().not_regular)
        log_report('!', "playcontroller live get usage email warning: ``", usage_email_path(),
                   "'' is not a regular file; it is left as it is");
    std::string line;
    char c;
    while (line.size() < 999 && in.get(c) && c != '\n') line += c;
    return line;
}

int playcontroller_live::randomize_game_seed() {
    // Seconds since the epoch, cast to int, seed the game's random numbers and are handed back to
    // the caller.
    const int seed = static_cast<int>(std::time(nullptr));
    game::seed_RN(seed);
    return seed;
}

void playcontroller_live::start() {
    // The first next_frame measures from this reading; without start, last_ticks stays 0 and the
    // first frame counts from the clock's origin.
    last_ticks = clock.ticks();
}

uint32_t playcontroller_live::frame_minimum_ms() {
    return goslow_flag ? 50 : 25;
}

double playcontroller_live::next_frame() {
    key_states = SDL_GetKeyState(&key_count);
    const uint32_t now = clock.ticks();
    // Unsigned subtraction keeps elapsed correct when the 32-bit tick counter wraps.
    const uint32_t elapsed = now - last_ticks;
    // The wait counts in the next frame's time, which is read from this frame's reading on.
    if (elapsed < frame_minimum_ms()) clock.delay(frame_minimum_ms() - elapsed);
    last_ticks = now;
    // Example: with the 25 ms minimum and 10 ms elapsed, it waits 15 ms but returns 0.010. Because
    // last_ticks holds the reading taken before the wait, those 15 ms land in the next frame's
    // elapsed.
    return elapsed / 1000.0;
}

bool playcontroller_live::poll_event(SDL_Event* event) {
    return poll_sdl_event(event) != 0;
}

int playcontroller_live::get_mouse_state(int* x, int* y) {
    int mx = 0, my = 0;
    const int buttons = SDL_GetMouseState(&mx, &my);
    // SDL gives window pixels; window_to_view maps them into the view, and the button mask is
    // passed on as SDL gave it.
    const vecco<int, 2> at = screen.window_to_view(mx, my);
    if (x) *x = at[0];
    if (y) *y = at[1];
    return buttons;
}

bool playcontroller_live::get_key_state(int key) {
    if (!key_states) return false;
    return sdl_key_map_get_key_state(key, key_states, key_count);
}

int playcontroller_live::gl_render_mode(int mode) {
    return glRenderMode(static_cast<GLenum>(mode));
}
