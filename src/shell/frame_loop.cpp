#include "shell/frame_loop.h"

#include <GL/glew.h>

#include <cmath>
#include <vector>

#include "SDL.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "audio/soundable_group.h"
#include "script/game_include.h"
#include "shell/globals.h"
#include "shell/play.h"
#include "shell/playback_keys.h"
#include "shell/play_title.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "util/itostr.h"
#include "util/log.h"
#include "util/rngen.h"
#include "util/save_scope.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

constexpr double game_time_factor = 0.75;
constexpr double longest_step = 0.05;
constexpr int most_steps = 3;
constexpr double frame_dump_interval = 1.0 / 30.0;

void reset_game() {
    log_line('-', "main: reset flag set, initializing game and so forth");
    log_line('-', "main: shutting down music");
    if (music) music->clear_songs();
    log_line('-', "main: closing existing world");
    delete cur_world;
    cur_world = nullptr;
    log_line('-', "main: initializing ui");
    game::include(script_state, "ui_init");
    log_line('-', "main: initializing play modes");
    playmode::init(script_state);
    log_line('-', "main: initializing world");
    // A script that opened a world while the play modes were made (in explore.init or
    // title_ui.open) made it too early: the game's world is made here, afresh.
    if (cur_world) {
        log_line('!',
                 "main: a world opened while the play modes were made is dropped; open it "
                 "in explore.open or later");
        delete cur_world;
        cur_world = nullptr;
    }
    cur_world = new world;
    cur_world->init(script_state);
    if (reload_flag) {
        log_report('-', "main: reload flag is set, reloading last saveslot ", reload_saveslot);
        if (play_title* title = playmode::title_play()) title->continue_saveslot(reload_saveslot);
        reload_flag = false;
    }
    reset_flag = false;
}

// The mixer's voices (not the music) for the frame's audio dump; empty unless dumping.
std::vector<short> mix_audio_dump(double dt) {
    std::vector<short> buffer;
    if (!dumpaudio_flag || !frame_dumping || !mixer) return buffer;
    const double frames = std::trunc(dt * mixer_freq);
    if (!(frames >= 1) || frames > 1e7) return buffer;
    const int n = static_cast<int>(frames);
    buffer.assign(static_cast<size_t>(n) * 2, 0);
    mixer->mix_stereo_data(buffer.data(), n);
    return buffer;
}

// Reads the letterboxed view, not the window's corner, so the bars never reach the dump.
void dump_frames(double dt, bool screenshot) {
    if (!frame_dumping && !screenshot) return;
    frame_dump_counter += dt;
    while (frame_dump_counter > frame_dump_interval) {
        std::vector<unsigned char> pixels(static_cast<size_t>(std::max(screen.view_w, 0)) *
                                          static_cast<size_t>(std::max(screen.view_h, 0)) * 3);
        if (!pixels.empty()) {
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(screen.offset_x, screen.offset_y, screen.view_w, screen.view_h, GL_RGB,
                         GL_UNSIGNED_BYTE, pixels.data());
        }
        save_jpeg("dump/frame" + itostr(frame_dump_id) + ".jpg", screen.view_w, screen.view_h,
                  pixels.data());
        ++frame_dump_id;
        frame_dump_counter -= frame_dump_interval;
    }
}

// The frame's mode while some mode is current. A script that switches to a word no mode
// answers to (none) leaves no mode current: the frame's mode, closed, gets nothing more, not
// even the rest of its frame, and later frames have none. A switch to another mode leaves the
// frame's updates, drawing and first event with the frame's mode.
play* while_a_mode_is_current(play* frame_mode) {
    return playmode::cur_play() ? frame_mode : nullptr;
}

}  // namespace

void take_frame_events(play* p) {
    SDL_Event event;
    SDL_memset(&event, 0, sizeof event);
    while (control->poll_event(&event)) {
        if (event.type == SDL_QUIT) {
            log_line('-', "main: got sdl quit command, exiting...");
            quit_flag = quit_event_flag = true;
        } else if (event.type == SDL_KEYDOWN &&
                   (event.key.keysym.sym == SDLK_F7 || event.key.keysym.sym == SDLK_F8 ||
                    event.key.keysym.sym == SDLK_F12)) {
            // Reserved for the shell's own debugging keys.
        } else if (p) {
            p->notice(&event);
        }
        if (playmode::cur_play() != p) break;
    }
}

void run_frame(screenshot_timer& timer, rngen& generator) {
    // What the frame saves (areas, the gateway graph, a slot) lands together at its end.
    const save_scope frame_save;
    if (reset_flag) reset_game();
    const double dt = control->next_frame();
    // A playback whose recording ended where this frame was to start: no update, drawing or
    // event of a frame the recorded run never ran, and the shut-down follows.
    if (control->frame_past_recording()) return;
    play* const p = playmode::cur_play();

    const bool paused = framepause_flag;
    const frame_steps steps = compute_frame_steps(dt, goslow_flag, paused);
    for (int i = 0; i < steps.count && while_a_mode_is_current(p); ++i) p->update(steps.step);
    if (paused) framepause_flag = false;
    if (play* const drawn = while_a_mode_is_current(p)) {
        drawn->render();
    } else {
        // Nothing draws: an empty view, not the older frames that the buffers hold in turn.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    SDL_GL_SwapBuffers();

    if (music) music->update(dt);
    update_soundable_groups(dt);
    if (mixer) mixer->update(dt, mixer_freq);

    const std::vector<short> audio_dump = mix_audio_dump(dt);
    const bool screenshot = screenshot_dumping && timer.tick(dt, generator);
    dump_frames(dt, screenshot);
    if (dumpaudio_flag && !audio_dump.empty())
        dumpaudio_file.write(reinterpret_cast<const char*>(audio_dump.data()),
                             static_cast<std::streamsize>(audio_dump.size() * sizeof(short)));

    // Without a mode the events are still taken, so that the close box and the quit signals
    // end the game.
    take_frame_events(while_a_mode_is_current(p));
    if (is_playback) take_playback_keys();
    control->frame_ended();
}

frame_steps compute_frame_steps(double dt, bool goslow, bool framepause) {
    if (framepause) return {1, 0.0};
    const double g = dt * game_time_factor;
    // A negative or non-finite frame time (a broken clock or replay) runs no update.
    if (!(g >= 0) || !std::isfinite(g)) return {0, 0.0};
    if (goslow) return {1, g};
    const double k = std::trunc(g / longest_step);
    const int n = k + 1 > most_steps ? most_steps : static_cast<int>(k) + 1;
    return {n, g / (k + 1)};
}

bool screenshot_timer::tick(double dt, rngen& generator) {
    seconds -= dt;
    if (!(seconds < 0)) return false;
    seconds = (generator.get() * 0.5 + 0.75) * 7.0;
    return true;
}

int save_jpeg(const std::string& name, int, int, const unsigned char*) {
    log_report('!', "jpeghelp warning: save_jpeg not supported on Linux or macOS, not saving ",
               name);
    return 0;
}

void run_frame_loop(rngen& screenshot_generator) {
    screenshot_timer timer;
    while (!quit_flag && !io_failure_flag) {
        run_frame(timer, screenshot_generator);
        log_frame_ended();
    }
    if (io_failure_flag) control->frames_ended_by_data_failure();
}
