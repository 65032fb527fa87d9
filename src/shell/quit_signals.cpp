#include "shell/quit_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "shell/main_thread_ticks.h"
#include "shell/signal_at_default.h"
#include "util/log.h"

namespace {

constexpr long long nanoseconds_a_second = 1'000'000'000;
// How long the shut-down runs as after exit() once the game took a quit signal's quit, before
// its waits are cut.
constexpr long long shut_down_grace_ns = 3 * nanoseconds_a_second;

// Any thread may take the signal; lock-free atomics are safe in a handler and seen by all.
std::atomic<bool> quit_pending{false};
// The same, but never taken back by a poll: for the tools, which read no events.
std::atomic<bool> quit_signalled{false};
std::atomic<int> quits_signalled{0};
// When the game took the first signal's quit, on CLOCK_MONOTONIC; 0 before. The grace counts
// from here, not from the signal: a signal held while a script's program runs is taken only
// after the program, however long it runs on.
std::atomic<long long> quit_taken_ns{0};
std::atomic<bool> shutting_down{false};
// The quit signals counted when a script's program started; main thread.
int quits_when_the_program_started = 0;
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<long long>::is_always_lock_free);

long long monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * nanoseconds_a_second + now.tv_nsec;
}

// The quit is taken at `now` unless it was taken before; when it was taken. Async-signal-safe.
long long take_quit(long long now) {
    long long taken = 0;
    return quit_taken_ns.compare_exchange_strong(taken, now) ? now : taken;
}

// The ticks as the quit stands: from the first signal until the shut-down begins, and in the
// shut-down from 3 s after the game took the quit, or at once from a second signal; the log's
// end is told when that grace ends. A first signal that no poll took before the shut-down is
// taken as the shut-down begins, or as it comes during the shut-down. Async-signal-safe. A
// signal on another thread, or one that interrupts this call, may change the quit between its
// reading and the timer's setting: the call then aims again, so the last setting follows the
// last change.
void aim_ticks() {
    for (;;) {
        const int signals = quits_signalled.load();
        const bool closing = shutting_down.load();
        if (signals == 0) return;
        if (!closing) {
            main_thread_ticks_start();
        } else if (signals == 1) {
            const long long grace_end = take_quit(monotonic_ns()) + shut_down_grace_ns;
            log_quit_grace_ends(grace_end);
            main_thread_ticks_start_at({grace_end / nanoseconds_a_second,
                                        static_cast<long>(grace_end % nanoseconds_a_second)});
        } else {
            log_quit_grace_ends(monotonic_ns());
            main_thread_ticks_start();
        }
        if (quits_signalled.load() == signals && shutting_down.load() == closing) return;
    }
}

void note_quit() {
    quits_signalled.fetch_add(1);
    quit_pending.store(true);
    quit_signalled.store(true);
    log_quit_signalled();
    aim_ticks();
}

extern "C" void note_quit_signal(int) {
    // The interrupted code may be about to read errno, which the timer's call could change.
    const int kept_errno = errno;
    note_quit();
    errno = kept_errno;
}

}  // namespace

void quit_signals_install() {
    quit_pending.store(false);
    quit_signalled.store(false);
    quits_signalled.store(0);
    quit_taken_ns.store(0);
    shutting_down.store(false);
    main_thread_ticks_prepare();
    // Not restarted: the call the signal interrupts fails, and the main thread goes on to read
    // the flag; the ticks interrupt it again wherever it waits next.
    catch_signal_at_default(SIGHUP, note_quit_signal, interrupted_calls::fail);
    // SDL's handler, which SDL_Init installed, is taken over; an ignored signal stays ignored.
    catch_signal_unless_ignored(SIGTERM, note_quit_signal, interrupted_calls::fail);
    catch_signal_unless_ignored(SIGINT, note_quit_signal, interrupted_calls::fail);
}

void quit_signals_shut_down_begins() {
    shutting_down.store(true);
    aim_ticks();
}

void quit_signals_program_starts() {
    quits_when_the_program_started = quits_signalled.load();
}

void quit_signals_program_interrupted() {
    if (!signal_caught_by(SIGINT, note_quit_signal)) return;
    log_line('-', "main: a script's program ended by SIGINT, taken as the player's quit");
    // The game's threads other than the main one block SIGINT, and the main thread takes a
    // signal before its wait for the program returns: a Ctrl-C that reached the game is counted
    // by now.
    if (quits_signalled.load() != quits_when_the_program_started) return;
    note_quit();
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
        if (SDL_PushEvent(&quit) != 0)
            quit_pending.store(true);
        else
            take_quit(monotonic_ns());
    }
    return SDL_PollEvent(event);
}
