/* Frame timer for the explore benchmark, preloaded into the game (LD_PRELOAD): wraps
   SDL_GL_SwapBuffers and appends each frame's wall time since the previous swap, in
   microseconds, to the file named by FRAME_TIMES_FILE. The game itself is unchanged. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double last_swap = -1;
static FILE* out;

static double now_us(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void SDL_GL_SwapBuffers(void) {
    static void (*real)(void);
    if (!real) real = (void (*)(void))dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers");
    real();
    const double t = now_us();
    if (!out && getenv("FRAME_TIMES_FILE")) out = fopen(getenv("FRAME_TIMES_FILE"), "w");
    if (out && last_swap >= 0) fprintf(out, "%.0f\n", t - last_swap);
    last_swap = t;
}
