// Cost of a script's print to standard output as the game has it (C stdio's stdout through the
// log, and the game's print): 200,000 short lines and 1,000 lines of 100 KB into a pipe that a
// thread drains as fast as it can, and 200,000 short lines into /dev/null and into a regular
// file; the same short lines by io.write in five pieces, as a script writes a line of several
// values (io.write('- ', i, ' ', s, '\n') is one addition a piece). The game's start-up
// call that hands the streams to the log, the one that puts the game's print in place, and the
// wait for the queue after the timed loop are the lines to change when the same file times the
// code before. Besides its time, each figure gives the share of the printed bytes that reached
// the reader: a print refused on a full queue costs little, so a time is read beside its share.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "lua.hpp"
#include "script/whole_line_print.h"
#include "util/log.h"
#include "util/log_script_stream.h"

namespace {

// Where standard output goes, the benchmark's third argument.
enum output_kind { to_pipe = 0, to_null = 1, to_file = 2 };

// Standard output on a pipe that a thread reads to its end, on /dev/null or on a regular file
// (removed at once, written as a shell's `> file` opens it), for the whole run, handed to the log
// as the game's start-up hands it.
struct given_output {
    explicit given_output(long kind) {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (kind == to_null || kind == to_file) {
            char name[] = "/tmp/bench_print_XXXXXX";
            const int file = kind == to_null ? open("/dev/null", O_WRONLY) : mkstemp(name);
            if (kind == to_file) unlink(name);
            dup2(file, STDOUT_FILENO);
            close(file);
        } else {
            int ends[2];
            if (pipe(ends) != 0) return;
            dup2(ends[1], STDOUT_FILENO);
            close(ends[1]);
            reader = std::thread([this, fd = ends[0]] {
                char buffer[65536];
                ssize_t n;
                while ((n = read(fd, buffer, sizeof buffer)) > 0)
                    taken.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
                close(fd);
            });
        }
        log_standard_streams_start();
        given = stdout;
        stdout = open_log_script_stream(STDOUT_FILENO);
    }
    ~given_output() {
        log_flush_repeats();
        std::fclose(stdout);
        stdout = given;
        dup2(saved, STDOUT_FILENO);
        close(saved);
        // The log lets go of the pipe, so that the reader sees its end.
        log_standard_streams_start();
        if (reader.joinable()) reader.join();
    }
    int saved = -1;
    std::FILE* given = nullptr;
    std::thread reader;
    std::atomic<std::size_t> taken{0};
};

// Arguments: lines, bytes a line, where they go (output_kind), and 1 for io.write in pieces
// instead of print. The lines written by io.write are longer than the text by the number and
// three pieces around it.
void print_lines(benchmark::State& state) {
    const auto count = state.range(0);
    const std::string line(static_cast<std::size_t>(state.range(1)), 'p');
    given_output output(state.range(2));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    open_whole_line_print(L);
    luaL_loadstring(L, state.range(3) != 0
                           ? "local n, s = ... for i = 1, n do io.write('- ', i, ' ', s, '\\n') end"
                           : "local n, s = ... for i = 1, n do print(s) end");
    for (auto _ : state) {
        lua_pushvalue(L, -1);
        lua_pushinteger(L, static_cast<lua_Integer>(count));
        lua_pushlstring(L, line.data(), line.size());
        lua_call(L, 2, 0);
    }
    lua_close(L);
    const auto printed = state.iterations() * count * (state.range(1) + 1);
    state.SetBytesProcessed(printed);
    std::fflush(stdout);
    log_standard_streams_drain();
    if (state.range(2) == to_pipe && state.range(3) == 0)
        state.counters["delivered"] =
            static_cast<double>(output.taken.load()) / static_cast<double>(printed);
}
BENCHMARK(print_lines)
    ->Args({200000, 20, to_pipe, 0})
    ->Args({1000, 100000, to_pipe, 0})
    ->Args({200000, 20, to_null, 0})
    ->Args({200000, 20, to_file, 0})
    ->Args({200000, 20, to_pipe, 1})
    ->Args({200000, 20, to_null, 1})
    ->Args({200000, 20, to_file, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
