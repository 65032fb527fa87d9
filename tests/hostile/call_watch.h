// The time bound of the hostile run: a thread that watches the main thread's current call
// and, when one runs longer than the bound, names it on standard error and stops the process
// with SIGABRT sent to the main thread (under AddressSanitizer with handle_abort=1 that prints
// the main thread's stack). Also keeps the slowest call seen.
#pragma once

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class call_watch {
  public:
    explicit call_watch(double seconds);
    ~call_watch();
    call_watch(const call_watch&) = delete;
    call_watch& operator=(const call_watch&) = delete;

    // The main thread starts and ends each call it wants bounded.
    void begin(const std::string& what);
    void end();

    double slowest_seconds = 0;
    std::string slowest;

  private:
    using clock = std::chrono::steady_clock;
    void watch();

    const std::chrono::duration<double> bound;
    const pthread_t main_thread;
    std::mutex lock;
    std::condition_variable wake;
    bool running = false;
    bool stopping = false;
    std::string current;
    clock::time_point started;
    std::thread watcher;
};

// The process's peak resident memory so far, in megabytes (getrusage).
double peak_memory_mb();
