// The hostile run: a seeded stream of calls to every game function and every kind's
// description with hostile arguments (hostile.lua), with frames of the real game in between.
// Fails (non-zero exit) on a crash or a sanitizer report, a call or frame that runs longer
// than the bound, a Lua stack that does not come back to where it was, or a peak memory over
// the bound. `make hostile` runs it long; CTest runs it short.
//
//   hostile [--seed N] [--calls N] [--frame-every N] [--call-seconds S] [--memory-mb M]
//           [--trace] [--log] [--script PATH]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "call_watch.h"
#include "hostile_game.h"

namespace {

struct run_options {
    unsigned long seed = 1;
    long calls = 10000;
    long frame_every = 20;
    double call_seconds = 10;
    double memory_mb = 1024;
    bool trace = false;  // each call's text on standard error before it runs
    bool log = false;    // the engine's report lines on standard output
    std::string script = HOSTILE_SCRIPT;
};

bool parse(int argc, char** argv, run_options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (word == "--trace") {
            o.trace = true;
        } else if (word == "--log") {
            o.log = true;
        } else if (!next) {
            return false;
        } else if (word == "--seed") {
            o.seed = std::strtoul(argv[++i], nullptr, 10);
        } else if (word == "--calls") {
            o.calls = std::strtol(argv[++i], nullptr, 10);
        } else if (word == "--frame-every") {
            o.frame_every = std::max(1L, std::strtol(argv[++i], nullptr, 10));
        } else if (word == "--call-seconds") {
            o.call_seconds = std::strtod(argv[++i], nullptr);
        } else if (word == "--memory-mb") {
            o.memory_mb = std::strtod(argv[++i], nullptr);
        } else if (word == "--script") {
            o.script = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

[[noreturn]] void fail(const run_options& o, const std::string& what, const std::string& call) {
    std::fprintf(stderr, "hostile: FAIL (seed %lu): %s\n  at %s\n", o.seed, what.c_str(),
                 call.c_str());
    std::exit(1);
}

// Calls hostile.<name>(i) and answers its text result; a failure of the script itself fails.
std::string call_script(lua_State* L, const run_options& o, const char* name, long i) {
    lua_getglobal(L, "hostile");
    lua_getfield(L, -1, name);
    lua_remove(L, -2);
    lua_pushnumber(L, static_cast<double>(i));
    if (lua_pcall(L, 1, 1, 0) != 0)
        fail(o, std::string("the hostile script failed: ") + lua_tostring(L, -1), name);
    std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    run_options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: hostile [--seed N] [--calls N] [--frame-every N] [--call-seconds S] "
                     "[--memory-mb M] [--trace] [--log] [--script PATH]\n");
        return 2;
    }
    if (!o.log) {
        std::cout.rdbuf(nullptr);
        // The engine's own standard-output lines ("daytime rate N") go through C stdio.
        if (!std::freopen("/dev/null", "w", stdout)) return 2;
    }

    hostile_game game;
    const std::string error = game.open(o.script, static_cast<std::uint32_t>(o.seed));
    if (!error.empty()) fail(o, "could not open the game: " + error, "start-up");
    lua_State* L = game.L;
    const int top = lua_gettop(L);
    long frames = 0;
    {
        call_watch watch(o.call_seconds);
        for (long i = 1; i <= o.calls; ++i) {
            const std::string call = call_script(L, o, "prepare", i);
            if (o.trace) std::fprintf(stderr, "%s\n", call.c_str());
            watch.begin(call);
            call_script(L, o, "run", i);
            watch.end();
            if (lua_gettop(L) != top)
                fail(o,
                     "the Lua stack holds " + std::to_string(lua_gettop(L) - top) + " values more",
                     call);
            if (i % o.frame_every == 0) {
                watch.begin("the frame after " + call);
                game.frame();
                watch.end();
                ++frames;
                if (lua_gettop(L) != top)
                    fail(o,
                         "the Lua stack holds " + std::to_string(lua_gettop(L) - top) +
                             " values more after a frame",
                         call);
            }
            if (peak_memory_mb() > o.memory_mb)
                fail(o, "peak memory " + std::to_string(peak_memory_mb()) + " MB", call);
            if (i % 100000 == 0)
                std::fprintf(stderr, "hostile: %ld calls, peak memory %.0f MB\n", i,
                             peak_memory_mb());
        }
        std::fprintf(stderr,
                     "hostile: seed %lu, %ld calls, %ld frames, peak memory %.0f MB, slowest "
                     "%.3f s: %s\n",
                     o.seed, o.calls, frames, peak_memory_mb(), watch.slowest_seconds,
                     watch.slowest.c_str());
    }
    game.close();
    return 0;
}
