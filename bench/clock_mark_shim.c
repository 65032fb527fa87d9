/* The wall clock for a game's script, preloaded into the game (LD_PRELOAD): wraps getenv so that
   os.getenv("OSSAWAY_CLOCK_US") answers the time on CLOCK_MONOTONIC in microseconds, the clock a
   reader of the game's output reads too. Every other name is the C library's answer. The game
   itself is unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

char* getenv(const char* name) {
    static char* (*real)(const char*);
    static __thread char answer[32];
    if (name && strcmp(name, "OSSAWAY_CLOCK_US") == 0) {
        struct timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        snprintf(answer, sizeof answer, "%lld", (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000);
        return answer;
    }
    if (!real) real = (char* (*)(const char*))dlsym(RTLD_NEXT, "getenv");
    return real(name);
}
