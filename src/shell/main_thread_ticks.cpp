#include "shell/main_thread_ticks.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>

// glibc names the timer's thread only through its internal member.
#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid
#endif

namespace {

constexpr long tick_interval_ns = 100'000'000;

timer_t ticks{};
// Set once the timer exists; a handler that runs before then starts nothing.
std::atomic<bool> prepared{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void interrupt_only(int) {}

void set_ticks(long first_ns, long interval_ns) {
    if (!prepared.load()) return;
    itimerspec when{};
    when.it_value.tv_nsec = first_ns;
    when.it_interval.tv_nsec = interval_ns;
    timer_settime(ticks, 0, &when, nullptr);
}

}  // namespace

bool main_thread_ticks_prepare() {
    if (prepared.exchange(false)) timer_delete(ticks);
    struct sigaction action {};
    action.sa_handler = interrupt_only;
    sigemptyset(&action.sa_mask);
    sigaction(SIGURG, &action, nullptr);
    // A mask the game was started with must not hold the ticks back.
    sigset_t urgent;
    sigemptyset(&urgent);
    sigaddset(&urgent, SIGURG);
    pthread_sigmask(SIG_UNBLOCK, &urgent, nullptr);
    sigevent aim{};
    aim.sigev_notify = SIGEV_THREAD_ID;
    aim.sigev_signo = SIGURG;
    aim.sigev_notify_thread_id = gettid();
    if (timer_create(CLOCK_MONOTONIC, &aim, &ticks) != 0) return false;
    prepared.store(true);
    return true;
}

void main_thread_ticks_start() {
    set_ticks(1, tick_interval_ns);
}

void main_thread_ticks_stop() {
    set_ticks(0, 0);
}
