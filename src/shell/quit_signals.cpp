#include "shell/quit_signals.h"

#include <atomic>
#include <csignal>

#include "shell/signal_at_default.h"

namespace {

// Any thread may take the signal; a lock-free atomic is safe in a handler and seen by all.
std::atomic<bool> quit_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_quit_signal(int) {
    quit_pending.store(true);
}

}  // namespace

void quit_signals_install() {
    quit_pending.store(false);
    catch_signal_at_default(SIGHUP, note_quit_signal);
    // SDL's handler, which SDL_Init installed, is taken over; an ignored signal stays ignored.
    catch_signal_unless_ignored(SIGTERM, note_quit_signal);
    catch_signal_unless_ignored(SIGINT, note_quit_signal);
}

void quit_signals_remove() {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT})
        default_signal_if_caught_by(signal, note_quit_signal);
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
