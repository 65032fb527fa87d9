#include "shell/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include "shell/main_thread_ticks.h"
#include "shell/signal_at_default.h"
#include "util/log.h"

namespace {

// Any thread may take the signal; a lock-free atomic is safe in a handler and seen by all.
std::atomic<bool> quit_pending{false};
// The same, but never taken back by a poll: for the tools, which read no events.
std::atomic<bool> quit_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_quit_signal(int) {
    // The interrupted code may be about to read errno, which the timer's call could change.
    const int kept_errno = errno;
    quit_pending.store(true);
    quit_signalled.store(true);
    log_quit_signalled();
    main_thread_ticks_start();
    errno = kept_errno;
}

}  // namespace

void quit_signals_install() {
    quit_pending.store(false);
    quit_signalled.store(false);
    main_thread_ticks_prepare();
    // Not restarted: the call the signal interrupts fails, and the main thread goes on to read
    // the flag; the ticks interrupt it again wherever it waits next.
    catch_signal_at_default(SIGHUP, note_quit_signal, interrupted_calls::fail);
    // SDL's handler, which SDL_Init installed, is taken over; an ignored signal stays ignored.
    catch_signal_unless_ignored(SIGTERM, note_quit_signal, interrupted_calls::fail);
    catch_signal_unless_ignored(SIGINT, note_quit_signal, interrupted_calls::fail);
}

void quit_signals_remove() {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT})
        default_signal_if_caught_by(signal, note_quit_signal);
    main_thread_ticks_stop();
}

bool quit_signal_came() {
    return quit_signalled.load();
}

int poll_sdl_event(SDL_Event* event) {
    if (quit_pending.exchange(false)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // A full queue refuses the event: the signal waits for the next poll, not forgotten.
        if (SDL_PushEvent(&quit) != 0) quit_pending.store(true);
    }
    return SDL_PollEvent(event);
}
