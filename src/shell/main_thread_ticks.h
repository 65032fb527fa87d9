// Ticks that interrupt the main thread every 100 ms, so that no call can hold it while a quit
// waits to be taken: a read of a standard input that stays silent, a write to a reader that
// stopped reading, the open of a named pipe. Each tick is a SIGURG that a timer aims at the main
// thread, caught by a handler that does nothing and restarts nothing, so the blocked call fails
// with EINTR. The ticks cover what the quit signal alone cannot: one taken by another thread, one
// that lands just before the call blocks, and a call that blocks again on the same stalled
// stream. When they run is the quit's to say (shell/quit_signals.h). SIGURG, whose default is to
// be ignored, so that a tick never ends the game. The game's own I/O retries EINTR.
#pragma once

#include <ctime>

// Aims the ticks at the calling thread, which must be the main thread, and takes SIGURG over;
// they do not start yet. False when the system has no timer to give (there are then no ticks).
bool main_thread_ticks_prepare();
// Starts the ticks, the first at once. Async-signal-safe: for a signal handler on any thread.
void main_thread_ticks_start();
// The same, the first at `first` on CLOCK_MONOTONIC (at once when that is past), none before.
void main_thread_ticks_start_at(const timespec& first);
// Stops them: from here on nothing interrupts the main thread.
void main_thread_ticks_stop();
