// A hang-up (the terminal closed, the user logged out) ends the game as a quit does, so that
// shut-down runs and the game keeps what it saves there, as SDL does for SIGTERM and SIGINT.
// The handler only sets a flag; the main thread turns it into SDL's quit event where it reads
// SDL's queue, so a hang-up reaches play, the serious-error pages and a playback alike, and a
// recording records it as the quit it is.
#pragma once

#include "SDL.h"

// Takes over SIGHUP when it is at its default; a game started with nohup keeps ignoring it.
void hangup_quit_install();
// Puts SIGHUP back to its default when the handler is still the one installed above.
void hangup_quit_remove();
// SDL_PollEvent, with a hang-up that came since the last call queued first as a quit event.
int poll_sdl_event(SDL_Event* event);
