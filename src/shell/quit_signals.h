// A hang-up (the terminal closed, the user logged out), SIGTERM and SIGINT end the game as a
// quit does, so that shut-down runs and the game keeps what it saves there. The handler only
// sets a flag; the main thread turns it into SDL's quit event where it reads SDL's queue, so a
// quit signal reaches play, the serious-error pages and a playback alike, and a recording records
// it as the quit it is. SDL's own handler for SIGTERM and SIGINT queues the event inside the
// handler, under the lock of a queue the interrupted thread may hold: it is replaced. Wherever
// the main thread waits (a silent standard input, a stalled reader of its output, a named
// pipe), the call fails with EINTR, at once or at the next of the ticks that a quit signal
// starts (shell/main_thread_ticks.h), so that the flag is read.
#pragma once

#include "SDL.h"

// Takes over SIGHUP, SIGTERM and SIGINT unless the game was started with them ignored (by
// nohup, say); SIGHUP also stays as it is when something else caught it already. After SDL_Init,
// on the main thread.
void quit_signals_install();
// Puts each of those signals back to its default when its handler is still the one above, and
// ends the ticks: the quit is done.
void quit_signals_remove();
// Whether a quit signal came since quit_signals_install; polls do not take it back. For the
// one-shot tools, which read no events.
bool quit_signal_came();
// SDL_PollEvent, with a quit signal that came since the last call queued first as a quit event.
int poll_sdl_event(SDL_Event* event);
