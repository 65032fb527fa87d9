#include "shell/hangup_quit.h"

#include <atomic>
#include <csignal>

#include "shell/signal_at_default.h"

namespace {

// Any thread may take the signal; a lock-free atomic is safe in a handler and seen by all.
std::atomic<bool> hangup_pending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void note_hangup(int) {
    hangup_pending.store(true);
}

}  // namespace

void hangup_quit_install() {
    hangup_pending.store(false);
    catch_signal_at_default(SIGHUP, note_hangup);
}

void hangup_quit_remove() {
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != note_hangup) return;
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(SIGHUP, &by_default, nullptr);
}

int poll_sdl_event(SDL_Event* event) {
    if (hangup_pending.exchange(false)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        // A full queue refuses the event: the hang-up waits for the next poll, not forgotten.
        if (SDL_PushEvent(&quit) != 0) hangup_pending.store(true);
    }
    return SDL_PollEvent(event);
}
