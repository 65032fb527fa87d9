#include "shell/startup.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "SDL.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "lua.hpp"
#include "nisk/font.h"
#include "nisk/mouse_state.h"
#include "nisk/script_api.h"
#include "render/shadowmap.h"
#include "script/game_include.h"
#include "script/game_rn.h"
#include "script/io_flush_line.h"
#include "script/io_popen_in_order.h"
#include "script/os_execute_quit.h"
#include "script/regular_file_io.h"
#include "script/whole_line_print.h"
#include "shell/audio_device.h"
#include "shell/broken_pipe_as_error.h"
#include "shell/command_options.h"
#include "shell/error_screen.h"
#include "shell/frame_loop.h"
#include "shell/quit_signals.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/oneshot_tools.h"
#include "shell/options.h"
#include "shell/play.h"
#include "shell/play_explore.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "util/picture_decode.h"
#include "shell/playmode.h"
#include "shell/save_recovery.h"
#include "shell/screen.h"
#include "shell/setup_app.h"
#include "shell/standard_streams.h"
#include "shell/user_folder.h"
#include "shell/user_folder_lock.h"
#include "shell/video_driver.h"
#include "util/fileglob.h"
#include "util/key_names.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/rngen.h"
#include "util/sample.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "world/world.h"
#include "world/world_sound_outlet.h"

namespace {

// Held from the first step of start-up to the end of the process.
user_folder_lock folder_lock;

// False when another running copy holds the per-user folder: its trace log, its saves and
// its recovery are left alone, and the one line goes to standard output only.
bool claim_user_folder() {
    switch (folder_lock.take(user_folder)) {
        case user_folder_lock::outcome::taken:
            return true;
        case user_folder_lock::outcome::held:
            log_report('*',
                       "main fatal: another copy of the game is running with the per-user "
                       "folder ",
                       user_folder,
                       " (every game shares it: options, save slots and trace.txt); close that "
                       "copy first");
            return false;
        case user_folder_lock::outcome::unlockable:
            break;
    }
    log_report('!', "main warning: couldn't lock the per-user folder ", user_folder,
               ", so a second copy of the game would not be stopped");
    return true;
}

// A recording controller forwards to a live controller it does not own; it lives here.
std::unique_ptr<playcontroller> recorded_controller;

// The assets named by the preload lists stay loaded for the whole run.
struct preloads {
    std::vector<ref<sample>> samples;
    std::vector<ref<texture>> images;
    Uint32 last_bar = 0;
};

// One-shot tools end the process without the shut-down protocol, but what their reader never
// took is counted as at the game's end.
int quit_early(int status) {
    SDL_Quit();
    tracer_close();
    // A quit signal still ends the wait for a reader that stopped reading.
    log_flush_repeats();
    quit_signals_remove();
    return status;
}

// Runs a one-shot tool to its end, the process's exit status. Its output waits for room and its
// end for the reader however slowly it reads, until a quit signal, which every tool takes alike:
// the wait ends, what the reader never took is counted, and the tool's status stands. The
// signal ends only that wait; the tool's own work answers in full (-glob alone stops its packing
// for it). SDL's own handler would queue a quit event that no tool reads, and leave the wait on.
template <class Tool>
int run_oneshot_tool(Tool tool) {
    standard_streams_waiting_again();
    quit_signals_install();
    // A tool is all shut-down: it takes a quit as it comes, and its waits for the reader end the
    // grace after it, as the game's end does.
    quit_signals_shut_down_begins();
    return quit_early(tool());
}

void open_keyboard() {
    log_line('-', "main: setting keyboard");
    SDL_EnableUNICODE(1);
    SDL_EnableKeyRepeat(500, 30);
    sdl_key_names_init();
    sdl_key_map_init(options->keyboard_layout_type);
}

// A failed screen open ends start-up: everything after it draws into the window.
bool open_screen() {
    log_line('-', "main: opening screen");
    std::pair<int, int> size = command.has_arg("-res")
                                   ? read_screen_res(command.get_arg("-res"), "-res")
                                   : read_screen_res(options->screen_res, "screen_res");
    bool fullscreen = options->fullscreen_flag;
    if (command.has_arg("-fullscreen"))
        fullscreen = true;
    else if (command.has_arg("-windowed"))
        fullscreen = false;
    log_report('-', "--- screen res (", size.first, ",", size.second, ") fullscreen? ", fullscreen);
    if (screen_open(size.first, size.second, fullscreen) != 0) return false;

    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    SDL_ShowCursor(options->hw_mouse_flag ? SDL_ENABLE : SDL_DISABLE);
    shadows_flag = !options->noshadows_flag;
    gl_select_flag = options->enhanced_flag_2;
    const int depth = screen_surface ? screen_surface->format->BitsPerPixel : 0;
    if (depth != 24 && depth != 32 && !gl_select_flag) {
        log_report('!', "main: BPP is ", depth,
                   ", but wants to disable gl select; forcing because alternate selection "
                   "only works with bpp 24 or 32.");
        gl_select_flag = true;
    }
    return true;
}

void open_audio() {
    if (command.has_arg("-dumpaudio")) {
        log_line('-', "main: audio dumping enabled");
        dumpaudio_flag = true;
        if (!dumpaudio_file.open("audio.raw", std::ios::out | std::ios::binary | std::ios::trunc) &&
            dumpaudio_file.opened().not_regular)
            log_line('!', "main warning: ``audio.raw'' is not a regular file; no audio is dumped");
    }
    if (command.has_arg("-goslow")) {
        log_line('-', "main: goslow specified; framerate will be driven low");
        goslow_flag = true;
    }
    log_line('-', "main: opening audio");
    audio_open(options->sound_flag && !command.has_arg("-nosfx"),
               options->music_flag && !command.has_arg("-nomusic"), !dumpaudio_flag);
    if (mixer) mixer->set_global_amp(options->sound_volume);
    if (music) music->volume = options->music_volume * 0.75;
    // The sound renderables sit below the mixer and the world and reach them through this.
    install_world_sound_outlet();
}

void set_window_chrome() {
    log_line('-', "main: setting window manager chrome");
    SDL_WM_SetCaption("Ossaway", "Ossaway");
    // Through the bounded decoder like every other picture: the icon is a file too.
    regular_stream in(data_folder + "icon.png", std::ios::in | std::ios::binary);
    if (in.opened().not_regular)
        log_report('!', "main warning: ``", data_folder + "icon.png",
                   "'' is not a regular file; the window has no icon");
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    std::string problem;
    if (SDL_Surface* icon = decode_picture(bytes, problem)) {
        SDL_WM_SetIcon(icon, nullptr);
        SDL_FreeSurface(icon);
    }
}

// Draws the loading bar when more than 33 ms passed since the last one.
void loading_bar(preloads& p, double fraction) {
    const Uint32 now = SDL_GetTicks();
    if (now - p.last_bar <= 33) return;
    show_percentage_loading_bar(fraction);
    p.last_bar = now;
}

void preload(preloads& p) {
    log_line('-', "main: preloading wav files");
    std::vector<std::string> lines;
    loader->load_textfile_lines("data/sound_files_preload.txt", lines);
    log_report('-', "--- ", lines.size(), " to load");
    log_line('-', "--- has vector");
    p.last_bar = SDL_GetTicks();
    log_report('-', "--- init ticks ", p.last_bar);
    for (size_t i = 0; i < lines.size(); ++i) {
        loading_bar(p, static_cast<double>(i) / lines.size() * 0.75);
        p.samples.push_back(loader->load_sample(lines[i]));
    }
    log_line('-', "--- DONE!");

    log_line('-', "main: preloading image files");
    lines.clear();
    loader->load_textfile_lines("data/image_files_preload.txt", lines);
    loader->set_texture_downscaler(1);
    log_report('-', "--- ", lines.size(), " to load");
    for (size_t i = 0; i < lines.size(); ++i) {
        loading_bar(p, 0.75 + static_cast<double>(i) / lines.size() * 0.25);
        p.images.push_back(loader->load_texture(lines[i], true));
    }
    log_line('-', "--- DONE!");

    const int downscaler = 1 << options->texture_downscaler_power;
    log_report('-', "main: setting texture downscaler = ", downscaler);
    loader->set_texture_downscaler(downscaler);
}

// A quit event asks the process to end, and a page that waited for a key after it would keep
// the game, and the per-user folder it holds, from ending: once one has come, in play or on a
// page, the page is passed. A quit on the page ends the game as a quit in play does.
void show_serious_error_page(const std::string& title, std::vector<std::string> lines) {
    if (quit_event_flag) {
        log_report('-', "main: quit already asked, not showing serious error screen ``", title,
                   "''");
        return;
    }
    if (main_show_serious_error_screen(title, std::move(lines))) quit_flag = quit_event_flag = true;
}

// After a quit on one page no later slot's page is shown, and the frame loop runs no frame.
void check_saveslots() {
    log_line('-', "main: checking for corrupted save files");
    const std::vector<saveslot> slots = control->get_saveslots();
    for (size_t k = 0; k < slots.size() && !quit_event_flag; ++k)
        if (slots[k].corrupted)
            show_serious_error_page(
                corrupted_slot_title,
                corrupted_slot_lines(slots[k].filename, static_cast<int>(k) + 1));
}

void shut_down(preloads& p) {
    // Its calls get their whole answers, after a quit signal as after exit().
    quit_signals_shut_down_begins();
    log_line('-', "main: clearing preload image handles");
    p.images.clear();
    log_line('-', "main: clearing preload sample handles");
    p.samples.clear();

    log_line('-', "main: closing explore");
    // A game that ends from the title or the story never opened the explore mode: closing
    // it then is no fault, so it is reported like a missing one instead of as an error.
    const play_explore* explore = playmode::explore_play();
    if (playmode::explore && (!explore || explore->open_flag))
        playmode::explore->close();
    else
        log_line('-', "main: not open");
    delete playmode::explore;
    playmode::explore = nullptr;

    log_line('-', "main: closing world");
    if (cur_world)
        cur_world->close();
    else
        log_line('-', "main: not open");
    delete cur_world;
    cur_world = nullptr;

    log_line('-', "main: deleting control");
    control_close();

    if (io_failure_flag) {
        log_line('!', "main: IO failure detected, showing IO failure message");
        show_serious_error_page(io_failure_title, io_failure_lines());
    }
    log_line('-', "main: closing playmode");
    playmode::close();

    log_line('-', "main: turning off mixer");
    SDL_PauseAudio(1);
    log_line('-', "main: audio paused, calling mixer stop");
    if (mixer) mixer->stop();
    log_line('-', "main: stopping music");
    log_line('-', "main: mixer stopped, closing audio");
    SDL_CloseAudio();

    log_line('-', "main: clearing fonts");
    nisk::clear_fonts();
    log_line('-', "main: deleting file glob managers");
    loader->close();
    delete loader;
    loader = nullptr;

    log_line('-', "main: freeing lua state");
    log_report('-', "--- stack top: ", lua_gettop(script_state));
    lua_close(script_state);
    script_state = nullptr;

    log_line('-', "main: quitting SDL");
    SDL_Quit();
    log_line('-', "main: final tracer dump");
    tracer_dump(true);
    log_line('-', "main: closing tracers");
    tracer_close();
    log_line('-', "main: exiting");
    // A quit signal still ends the wait for a reader that stopped reading.
    log_flush_repeats();
    quit_signals_remove();
}

// Steps up to the archives; false when the process ends here with `status`.
bool start_tools_and_options(int argc, char** argv, int& status) {
    log_line('-', "main: turning on memleak tracer");
    tracer_enable("all");
    log_line('-', "main: parsing commandline");
    command.init(argc, argv);
    if (asks_for_help(command)) {
        status = run_oneshot_tool([] {
            log_line('-', "main: -help specified, listing the options");
            std::fputs(command_help_text().c_str(), stdout);
            std::fflush(stdout);
            return 0;
        });
        return false;
    }
    report_unknown_options(command);

    if (command.has_arg("-glob")) {
        status = run_oneshot_tool([] { return glob_tool(command.get_arg("-glob")); });
        return false;
    }
    if (command.has_arg("-validate")) {
        status = run_oneshot_tool(validate_tool);
        return false;
    }
    if (command.has_arg("-screenshotdump")) {
        screenshot_dumping = true;
        log_line('-', "main: specified -screenshotdump; will randomly dump screenshots for you!");
    }
    cloudsonly_flag = false;
    if (command.has_arg("-cloudsonly")) {
        cloudsonly_flag = true;
        log_line('-', "main: -cloudsonly specified; only showing clouds");
    }
    log_line('-', "main: loading options");
    options = new options_struct;
    options->load();
    quit_flag = false;
    if (!command.has_arg("-skip-starter")) {
        log_line('-', "main: opening starter");
        run_setup_dialog(argc, argv);
        if (quit_flag) {
            log_line('!', "main: exiting from starter");
            status = quit_early(0);
            return false;
        }
    }
    log_line('-', "main: saving options");
    options->save();
    shadowmap::polygon_offset_factor = options->shadowmap_polygon_offset_factor;
    shadowmap::polygon_offset_units = options->shadowmap_polygon_offset_units;
    return true;
}

bool open_archives() {
    const bool transparent = command.has_arg("-transparent");
    log_report('-', "main: initializing file glob managers; transparent? ", transparent);
    loader = new loader_t;
    if (loader->init(transparent) != 0 || loader->add_glob(data_folder + "data.glob") != 0 ||
        loader->add_glob(data_folder + "world.glob") != 0) {
        log_line('*', "main fatal: couldn't initialize loader");
        return false;
    }
    ridaz_music_fileglob = new fileglob;
    if (ridaz_music_fileglob->open(data_folder + "music.glob", transparent) != 0) {
        log_line('*', "main fatal: couldn't initialize music");
        return false;
    }
    log_line('-', "main: setting up the replay submitter");
    return true;
}

}  // namespace

int script_open(game_function_registrar register_game_functions) {
    log_line('-', "main: opening script");
    script_state = luaL_newstate();
    luaL_openlibs(script_state);
    open_io_flush_line(script_state);
    open_regular_file_io(script_state);
    open_os_execute_quit(script_state,
                         {quit_signals_program_starts, quit_signals_program_interrupted});
    open_io_popen_in_order(script_state);
    open_whole_line_print(script_state);
    nisk::script_register_callbacks(script_state, "ui");
    nisk::set_mouse_reader(read_controller_mouse);
    register_game_functions(script_state);
    game::include(script_state, "ui_init");
    return 0;
}

int control_open() {
    const std::string record = command.get_arg("-record");
    const std::string playback = command.get_arg("-playback");
    // Without its file the option does nothing; a player who asked for it should hear why.
    if (command.has_arg("-record") && record.empty())
        log_line('!', "control open warning: -record names no replay file, so nothing is recorded");
    if (command.has_arg("-playback") && playback.empty())
        log_line('!',
                 "control open warning: -playback names no replay file, so nothing is played back");
    if (command.has_arg("-dumpreplay") && !command.get_arg("-dumpreplay").empty()) {
        const std::vector<std::string> values = command.get_args("-dumpreplay");
        if (values.size() < 3) {
            log_line('*', "control open fatal: can't dump replay, you must specify start and end");
            return -1;
        }
        const long long first = std::strtoll(values[1].c_str(), nullptr, 10);
        const long long last = std::strtoll(values[2].c_str(), nullptr, 10);
        log_report('-', "control open: dumping replay ``", values[0], "''");
        auto dumper = std::make_unique<playcontroller_playback>();
        if (dumper->init(values[0]) != 0) {
            log_line('*',
                     "control open fatal: could not initialize playback controller for dumping");
            return -1;
        }
        // A listing a reader should get whole, not one that a slow reader would cut; like a
        // tool's, its run is all shut-down, whose grace a quit starts.
        standard_streams_waiting_again();
        quit_signals_shut_down_begins();
        log_line('-', "control open: dumping...");
        // Through C stdio's stdout, which goes into the log's queue: the listing keeps its place
        // among the log's lines, and waits for room as the log's lines do.
        const bool whole = dumper->dump(stdout, first, last);
        // Whether the reader got the listing is known only once the log's writer has written it
        // out: a file on a disk that fills up near the end fails the writer after the last line
        // was handed over. A quit signal ends this wait as it ends the one at the end.
        log_standard_streams_drain();
        const bool written = log_standard_output_took_everything();
        // A quit that came while the reader had yet to take the rest cut the listing short too.
        const bool stopped = !whole || (!written && quit_signal_came());
        if (stopped)
            log_line('!', "main: -dumpreplay stopped by a quit signal; the listing is cut short");
        else if (!written)
            log_line('*',
                     "main: -dumpreplay could not write its whole listing to the standard "
                     "output; the listing is cut short");
        else
            log_line('-', "control open: dump finished!");
        // The unpacked copy goes at either end.
        dumper.reset();
        std::exit(quit_early(!stopped && written ? 0 : -1));
    }
    if (!record.empty()) {
        log_report('-', "control open: recording to ``", record, "''");
        recorded_controller = std::make_unique<playcontroller_live>();
        auto recorder = new playcontroller_record;
        recorder->init(recorded_controller.get(), record);
        control = recorder;
        return 0;
    }
    if (!playback.empty()) {
        log_report('-', "control open: playing back ``", playback, "''");
        auto player = std::make_unique<playcontroller_playback>();
        if (player->init(playback) != 0) {
            log_line('*', "control open fatal: could not initialize playback controller");
            return -1;
        }
        control = player.release();
        is_playback = true;
        return 0;
    }
    control = new playcontroller_live;
    return 0;
}

void control_close() {
    delete control;
    control = nullptr;
    recorded_controller.reset();
}

int game_main(int argc, char** argv, game_function_registrar register_game_functions) {
    // Before anything opens a file: no file of the game's may take a standard descriptor.
    const standard_streams_closed closed = standard_streams_fill();
    if (closed.output) log_standard_output_closed();
    // Before the first line, which a pipe already full at the start must not hold.
    standard_streams_through_log(closed);
    // Before the first line: every writer to standard output (the log, a script's print, the
    // help text, a replay's listing) may find its reader gone.
    broken_pipe_as_error_install();
    folders_open(argc > 0 ? argv[0] : "");
    if (!claim_user_folder()) return -1;
    die_init(user_folder + "trace.txt");
    recover_interrupted_saves(user_folder);
    check_saves_against_places(user_folder);
    log_line('-', "main: initializing RN");
    game::init_RN();
    log_line('-', "main: initializing SDL");
    choose_video_driver();
    // Without SDL's crash handler: it shuts SDL down inside the signal handler, where it can
    // wait forever on a lock the crashed thread holds and leave a frozen window behind. A crash
    // ends the game by its signal, with a core where the system keeps one, and the recording
    // already holds every whole frame.
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK |
                 SDL_INIT_NOPARACHUTE) < 0) {
        log_report('*', "main fatal: can't initialize SDL: ", SDL_GetError());
        return -1;
    }
    int status = 0;
    if (!start_tools_and_options(argc, argv, status)) return status;
    // From here on the game reads SDL's queue, where a quit signal arrives as a quit; the setup
    // dialog, which reads none, is over.
    quit_signals_install();
    if (!open_archives()) return -1;
    open_keyboard();
    if (!open_screen()) return -1;
    open_audio();
    script_open(register_game_functions);

    log_line('-', "main: opening control");
    if (control_open() != 0) {
        log_line('*', "main: could not open control");
        return -1;
    }
    track_usage_email = control->get_usage_email();
    log_report('-', "main: initialized tracking usage email to ", track_usage_email);
    const int seed = control->randomize_game_seed();
    log_report('-', "main: seed value is ", seed);
    set_window_chrome();

    preloads loaded;
    preload(loaded);
    check_saveslots();
    playback_time_factor = 1.0;

    log_line('-', "main: entering control loop");
    log_report('-', "main: io failures? ", io_failure_flag);
    control->start();
    reset_flag = true;
    reload_flag = false;
    rngen screenshot_generator;
    screenshot_generator.seed(static_cast<unsigned long>(std::time(nullptr)));
    run_frame_loop(screenshot_generator);

    shut_down(loaded);
    return 0;
}
