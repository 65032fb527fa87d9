// Replay files: unpacking, the command listing of "-dumpreplay" and a playback driven the
// way the game drives it, until the stream ends, or until a data file fails to read in one of
// its frames, followed by the shut-down's slot calls.
#include <cstdio>
#include <filesystem>

#include "harness.h"
#include "script/game_rn.h"
#include "script_api/game.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "util/log.h"

#include "SDL.h"

namespace {

// The calls the game makes, in its order; the bounds only keep a run short. A data file fails
// to read in the frame `failure_frame`, which ends the frames as the frame loop does; with
// `exits`, a run whose frames end by itself gives its shut-down's slot calls too, read on to
// the recording's end.
void drive(playcontroller& c, lua_State* L, int frames, int failure_frame = -1,
           bool exits = false) {
    c.get_usage_email();
    c.randomize_game_seed();
    c.get_saveslots();
    c.start();
    for (int frame = 0; frame < frames && !quit_flag && !io_failure_flag; ++frame) {
        c.next_frame();
        if (frame == failure_frame) io_failure_flag = true;
        SDL_Event e{};
        for (int n = 0; n < 50 && c.poll_event(&e); ++n) {
        }
        int x = 0, y = 0;
        c.get_mouse_state(&x, &y);
        c.get_key_state(SDLK_a);
        if (frame == 1) c.load_saveslot(0, L);
        if (frame == 2) c.save_saveslot(0, L);
    }
    if (io_failure_flag)
        c.frames_ended_by_data_failure();
    else if (exits)
        quit_flag = true;
    else
        return;
    c.get_saveslots();
    c.save_saveslot(0, L);
    c.del_saveslot(0);
    c.load_saveslot(0, L);
}

// The game's random streams exist before any controller reseeds them.
void open_streams() {
    static const bool opened = [] {
        game::init_RN();
        return true;
    }();
    (void)opened;
}

// Records the driven calls into `path`, the scripts' calls going to the recorder too.
void record_into(const std::string& path, lua_State* L) {
    playcontroller_live live;
    playcontroller_record record;
    record.init(&live, path);
    control = &record;
    quit_flag = false;
    drive(record, L, 6);
    control = nullptr;
}

std::vector<std::string> seeds() {
    SDL_Init(SDL_INIT_TIMER);
    open_streams();
    user_folder = fuzz::scratch_folder() + "/";
    lua_State* L = fuzz::lua();
    fuzz::push_lua_value(L, "{new = true, n = 7}");
    lua_setglobal(L, "session_data");
    record_into("seed.rpl", L);
    // The load of an empty slot runs a new-game script that asks the controller for the e-mail,
    // a key and the slots, saves and deletes a slot, and loads an empty slot of its own, which
    // runs the script again: calls held ahead of the load, two deep.
    std::remove((user_folder + "savegame1.dat").c_str());
    std::filesystem::create_directories("game");
    fuzz::write_file("game/session_data_newgame.lua",
                     "if inner then session_data = {inner = get_usage_email()} return end\n"
                     "inner = true load_saveslot(3) inner = false\n"
                     "session_data = {deeper = session_data, key = get_key_state('b'),\n"
                     "    slots = #get_saveslots()}\n"
                     "set_usage_email('a@b') save_saveslot(2) del_saveslot(2)\n");
    loader = &fuzz::loose_file_loader();
    game::register_callbacks(L);
    record_into("nested.rpl", L);
    loader = nullptr;
    std::vector<std::string> made;
    for (const std::string& recording : {std::string("seed.rpl"), std::string("nested.rpl")}) {
        made.push_back(fuzz::read_file(recording));
        // The unpacked stream too, which mutations reach far more easily than the gzip form.
        playcontroller_playback unpack;
        if (unpack.init(recording) == 0) made.push_back(fuzz::read_file(recording + ".raw"));
    }
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    open_streams();
    user_folder = fuzz::scratch_folder() + "/";
    playback_time_factor = 0;
    lua_State* L = fuzz::lua();
    const int top = lua_gettop(L);
    const std::string path = fuzz::scratch_file("input.rpl");
    fuzz::write_file(path, data, size);
    {
        quit_flag = false;
        playcontroller_playback listing;
        if (listing.init(path) == 0) listing.dump(stdout, 0, static_cast<long long>(size) * 64);
    }
    {
        quit_flag = false;
        playcontroller_playback playback;
        if (playback.init(path) == 0) drive(playback, L, 200);
    }
    {
        quit_flag = false;
        playcontroller_playback playback;
        if (playback.init(path) == 0) drive(playback, L, 200, 2);
    }
    {
        quit_flag = false;
        playcontroller_playback playback;
        if (playback.init(path) == 0) drive(playback, L, 3, -1, true);
    }
    quit_flag = io_failure_flag = playback_stopped = false;
    lua_settop(L, top);
    return 0;
}
