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

// SDL's handler, if SDL_Init installed one, is taken over; an ignored signal stays ignored.
void catch_unless_ignored(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) return;
    struct sigaction caught {};
    caught.sa_handler = note_quit_signal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    sigaction(signal, &caught, nullptr);
}

void default_if_ours(int signal) {
    struct sigaction current {};
    sigaction(signal, nullptr, &current);
    if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != note_quit_signal) return;
    struct sigaction by_default {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal, &by_default, nullptr);
}

}  // namespace

void quit_signals_install() {
    quit_pending.store(false);
    catch_signal_at_default(SIGHUP, note_quit_signal);
    catch_unless_ignored(SIGTERM);
    catch_unless_ignored(SIGINT);
}

void quit_signals_remove() {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) default_if_ours(signal);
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
