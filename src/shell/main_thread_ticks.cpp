#include "shell/main_thread_ticks.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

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

void set_ticks(const timespec& first, long interval_ns, int flags) {
    if (!prepared.load()) return;
    itimerspec when{};
    when.it_value = first;
    when.it_interval.tv_nsec = interval_ns;
    timer_settime(ticks, flags, &when, nullptr);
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
    set_ticks({0, 1}, tick_interval_ns, 0);
}

void main_thread_ticks_start_at(const timespec& first) {
    // A time already past starts them at once.
    set_ticks(first, tick_interval_ns, TIMER_ABSTIME);
}

void main_thread_ticks_stop() {
    set_ticks({0, 0}, 0, 0);
}
