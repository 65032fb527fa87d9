/*
 * Bounds each call the main thread brackets with begin and end. The watcher thread wakes every 100
 * ms, or when notified, and checks that call's start time against the bound under the same lock.
 * It also keeps the slowest bracketed call.
 */
#include "call_watch.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdio>

call_watch::call_watch(double seconds)
    : bound(seconds), main_thread(pthread_self()), watcher([this] { watch(); }) {}

call_watch::~call_watch() {
    {
        std::lock_guard<std::mutex> hold(lock);
        // stopping is set under the lock, so the watcher reads it at its next wake; the notify
        // makes that wake immediate.
        stopping = true;
    }
    wake.notify_one();
    // The destructor returns only after the watcher thread has left its loop, so no signal can
    // come after this.
    watcher.join();
}

void call_watch::begin(const std::string& what) {
    std::lock_guard<std::mutex> hold(lock);
    current = what;
    started = clock::now();
    running = true;
}

void call_watch::end() {
    std::lock_guard<std::mutex> hold(lock);
    running = false;
    const double seconds = std::chrono::duration<double>(clock::now() - started).count();
    if (seconds > slowest_seconds) {
        slowest_seconds = seconds;
        slowest = current;
    }
}

void call_watch::watch() {
    std::unique_lock<std::mutex> hold(lock);
    while (!stopping) {
        wake.wait_for(hold, std::chrono::milliseconds(100));
        // A call that has not yet run for the bound is only looked at again 100 ms later, so a
        // report comes up to that late.
        if (!running || clock::now() - started < bound) continue;
        std::fprintf(stderr, "hostile: FAIL: no answer within %.1f s: %s\n", bound.count(),
                     current.c_str());
        std::fflush(stderr);
        pthread_kill(main_thread, SIGABRT);
        // Clearing running keeps the same call from being reported again on the next wake.
        running = false;
    }
}

double peak_memory_mb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is divided as kilobytes, so 2048 gives 2.0 MB.
    return usage.ru_maxrss / 1024.0;
}
