// A hang-up (the terminal closed, the user logged out), SIGTERM and SIGINT end the game as a
// quit does, so that shut-down runs and the game keeps what it saves there. The handler only
// sets a flag; the main thread turns it into SDL's quit event where it reads SDL's queue, so a
// quit signal reaches play, the serious-error pages and a playback alike, and a recording records
// it as the quit it is. SDL's own handler for SIGTERM and SIGINT queues the event inside the
// handler, under the lock of a queue the interrupted thread may hold: it is replaced. Until the
// shut-down begins, wherever the main thread waits (a silent standard input, a stalled reader of
// its output, a named pipe), the call fails with EINTR, at once or at the next of the ticks that
// a quit signal starts (shell/main_thread_ticks.h), so that the flag is read. The shut-down then
// runs as after the game's own quit, every call getting its whole answer (a close that reads a
// program's output, then saves), unless it still runs 3 s after the game took the quit, or a
// second signal comes: the ticks then cut whatever it waits on, so that it ends all the same.
// The 3 s count from the poll that turned the signal into the quit event, not from the signal,
// which a script's program holds for as long as it runs (os.execute waits for it whole).
#pragma once

#include "SDL.h"

// Takes over SIGHUP, SIGTERM and SIGINT unless the game was started with them ignored (by
// nohup, say); SIGHUP also stays as it is when something else caught it already. After SDL_Init,
// on the main thread.
void quit_signals_install();
// The frame loop is over, or a one-shot tool runs: from here the ticks wait for 3 s after the
// game took the first quit signal's quit (from here for one that no poll took, from its coming
// for one that comes later), and a second signal starts them at once. The log's end hears when
// that grace ends.
void quit_signals_shut_down_begins();
// A program that a script runs is about to start. Main thread.
void quit_signals_program_starts();
// That program ended by SIGINT, when SIGINT is a quit signal (the game was not started with it
// ignored): a terminal's Ctrl-C, which reached the game and its program alike, or a SIGINT sent
// to the program alone. Said in a line, and it comes as the quit signal's quit, unless a quit
// signal came while the program ran: that was the same Ctrl-C, and one quit is all it asked for
// (a second would cut the shut-down's waits). Main thread.
void quit_signals_program_interrupted();
// Puts each of those signals back to its default when its handler is still the one above, and
// ends the ticks: the quit is done.
void quit_signals_remove();
// Whether a quit signal came since quit_signals_install; polls do not take it back. For the
// one-shot tools, which read no events.
bool quit_signal_came();
// SDL_PollEvent, with a quit signal that came since the last call queued first as a quit event:
// the game takes the quit there.
int poll_sdl_event(SDL_Event* event);
