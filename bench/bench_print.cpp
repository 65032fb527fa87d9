// Cost of a script's print to standard output as the game has it (C stdio's stdout through the
// log, a thread draining the pipe as fast as it can): 200,000 short lines, and 1,000 lines of
// 100 KB. The game's start-up call that hands the streams to the log is the one line to change
// when the same file times the code before.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "lua.hpp"
#include "util/log.h"
#include "util/log_script_stream.h"

namespace {

// Standard output on a pipe that a thread reads to its end, for the whole run.
struct drained_output {
    drained_output() {
        std::fflush(stdout);
        int ends[2];
        if (pipe(ends) != 0) return;
        saved = dup(STDOUT_FILENO);
        dup2(ends[1], STDOUT_FILENO);
        close(ends[1]);
        reader = std::thread([fd = ends[0]] {
            char buffer[65536];
            while (read(fd, buffer, sizeof buffer) > 0) {
            }
            close(fd);
        });
        log_standard_streams_start();
        given = stdout;
        stdout = open_log_script_stream(STDOUT_FILENO);
    }
    ~drained_output() {
        log_flush_repeats();
        std::fclose(stdout);
        stdout = given;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The log lets go of the pipe, so that the reader sees its end.
        log_standard_streams_start();
        reader.join();
    }
    int saved = -1;
    std::FILE* given = nullptr;
    std::thread reader;
};

void print_lines(benchmark::State& state) {
    const auto count = state.range(0);
    const std::string line(static_cast<std::size_t>(state.range(1)), 'p');
    drained_output output;
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, "local n, s = ... for i = 1, n do print(s) end");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, static_cast<lua_Integer>(count));
        lua_pushlstring(L, line.data(), line.size());
        lua_call(L, 2, 0);
    }
    lua_close(L);
    state.SetBytesProcessed(state.iterations() * count * (state.range(1) + 1));
}
BENCHMARK(print_lines)->Args({200000, 20})->Args({1000, 100000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
