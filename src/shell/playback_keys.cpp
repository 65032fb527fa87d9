#include "shell/playback_keys.h"

#include "SDL.h"
#include "shell/globals.h"
#include "shell/quit_signals.h"
#include "util/log.h"

// These keys are neither recorded nor handed to the game. A quit event ends the playback as
// F12 does: a playback holds the per-user folder like any game, so closing it must free the
// folder for the others.
bool take_playback_keys() {
    // A stop in the frame that the recording itself ended in (its exit() or its recorded
    // quit) stops nothing: its shut-down still has its recorded answers to read.
    bool stopped = false;
    const auto stop_playback = [&stopped] {
        if (!quit_flag) playback_stopped = true;
        quit_flag = true;
        stopped = true;
    };
    SDL_Event event;
    while (poll_sdl_event(&event)) {
        if (event.type == SDL_QUIT) {
            log_line('-', "main: got sdl quit command, stopping the playback");
            stop_playback();
            quit_event_flag = true;
            continue;
        }
        if (event.type != SDL_KEYDOWN) continue;
        switch (event.key.keysym.sym) {
            case SDLK_F12:
                stop_playback();
                break;
            case SDLK_UP:
                playback_time_factor *= 1.5;
                log_report('-', "playback time factor: ", playback_time_factor);
                break;
            case SDLK_DOWN:
                playback_time_factor /= 1.5;
                log_report('-', "playback time factor: ", playback_time_factor);
                break;
            case SDLK_F11:
                frame_dumping = !frame_dumping;
                break;
            default:
                break;
        }
    }
    return stopped;
}
