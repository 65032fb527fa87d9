// A playback's cost per recorded command, on a recording of a title that reads a key 25,000
// times an update (frames of about 200 KB): played the way the game asks for it, skipped through
// at once (the game asks for a command the recording does not hold), and listed by -dumpreplay.
// Beside each, the same commands read the way the playback read them before it checked each
// command's payload against the file (a std::ifstream, fget_int per value, a seek back and a
// tellg where the skip and the listing took them): the "before" cases. A listing of one
// nested_calls command of 3,000,000 key reads times the listing inside such a run of calls. Each
// case reports seconds per command (s_per_command); compare them in CPU time, pinned to one core.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>

#include "SDL.h"
#include "script/game_rn.h"
#include "shell/globals.h"
#include "shell/playback_keys.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_replay_types.h"
#include "support/replay_stream.h"
#include "support/temp_folder.h"
#include "util/filehelp.h"
#include "util/log.h"

namespace {

using namespace playcontroller_replay_types;

constexpr int frames = 8;
constexpr int keys_per_frame = 25000;
// Each frame: its time, the key reads, the poll that finds no event.
constexpr long long commands = static_cast<long long>(frames) * (keys_per_frame + 2);

// The recording, packed as the recorder leaves it, and its unpacked stream beside it.
struct recording_files {
    temp_folder folder;
    std::string packed = folder.file("keys.rpl");
    std::string raw = folder.file("keys.raw");

    recording_files() {
        stream_builder stream;
        stream.i(ct_get_usage_email).s("").i(ct_randomize_game_seed).i(1);
        stream.i(ct_get_saveslots).i(0).i(ct_start);
        for (int frame = 0; frame < frames; ++frame) {
            stream.i(ct_next_frame).d(0.02);
            for (int key = 0; key < keys_per_frame; ++key) stream.i(ct_get_key_state).i(key & 1);
            stream.i(ct_poll_event).i(0);
        }
        const std::string bytes = stream.bytes();
        folder.write("keys.raw", bytes);
        gzFile out = gzopen(packed.c_str(), "wb6");
        gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size()));
        gzclose(out);
    }
};

const recording_files& recording() {
    static const recording_files files;
    return files;
}

constexpr int nested_keys = 3000000;

// The start, then one nested_calls command of key reads, as a load's new-game script that read
// keys in a loop leaves it; uncompressed, as a recording that never reached shut-down.
struct nested_recording_files {
    temp_folder folder;
    std::string raw = folder.file("nested.rpl");

    nested_recording_files() {
        stream_builder stream;
        stream.i(ct_start).i(ct_nested_calls).i(8 * nested_keys);
        for (int key = 0; key < nested_keys; ++key) stream.i(ct_get_key_state).i(key & 1);
        folder.write("nested.rpl", stream.bytes());
    }
};

const nested_recording_files& nested_recording() {
    static const nested_recording_files files;
    return files;
}

// Standard output, where the log goes, swallowed while a case runs.
class discard_output : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

class quiet_output {
  public:
    quiet_output() : kept(std::cout.rdbuf(&sink)) {}
    ~quiet_output() { std::cout.rdbuf(kept); }

  private:
    discard_output sink;
    std::streambuf* kept;
};

void reset_flags() {
    quit_flag = playback_stopped = io_failure_flag = false;
    playback_time_factor = 0;
}

void report(benchmark::State& state, long long listed) {
    state.counters["s_per_command"] = benchmark::Counter(
        static_cast<double>(listed),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A playback at its first frame, start-up read.
std::unique_ptr<playcontroller_playback> started_playback() {
    reset_flags();
    auto playback = std::make_unique<playcontroller_playback>();
    playback->init(recording().packed);
    playback->get_usage_email();
    playback->randomize_game_seed();
    playback->get_saveslots();
    playback->start();
    return playback;
}

// How the playback read before the payload check: fget_int and a test of the stream.
int read_int(std::istream& in) {
    const int value = fget_int(in);
    return in ? value : 0;
}

// The unpacked stream at its first frame, start-up read as the playback read it.
std::unique_ptr<std::ifstream> started_stream() {
    reset_flags();
    auto in = std::make_unique<std::ifstream>(recording().raw, std::ios::in | std::ios::binary);
    read_int(*in);
    read_int(*in);
    fget_string(*in);
    for (int n = 0; n < 5; ++n) read_int(*in);
    return in;
}

// The command whose code is next, performed as the playback did: its check_next_command
// (reading the code and comparing it) and its reader. False for a code it cannot perform.
bool perform_before(std::istream& in, int code) {
    switch (code) {
        case ct_next_frame:
            benchmark::DoNotOptimize(read_int(in) == ct_next_frame);
            benchmark::DoNotOptimize(SDL_GetTicks());
            benchmark::DoNotOptimize(fget_double(in));
            return true;
        case ct_get_key_state:
        case ct_poll_event:
            benchmark::DoNotOptimize(read_int(in) == code);
            benchmark::DoNotOptimize(read_int(in));
            return true;
        default:
            return false;
    }
}

// Times `run` on what `start` makes, once an iteration; the making, and the unmaking, are not
// timed, and standard output is swallowed throughout.
template <class Start, class Run>
void time_runs(benchmark::State& state, Start start, Run run, long long listed = commands) {
    const quiet_output quiet;
    for (auto _ : state) {
        state.PauseTiming();
        auto started = start();
        state.ResumeTiming();
        run(*started);
        state.PauseTiming();
        started.reset();
        state.ResumeTiming();
    }
    report(state, listed);
}

void play(benchmark::State& state) {
    time_runs(state, started_playback, [](playcontroller_playback& playback) {
        for (int frame = 0; frame < frames; ++frame) {
            benchmark::DoNotOptimize(playback.next_frame());
            for (int key = 0; key < keys_per_frame; ++key)
                benchmark::DoNotOptimize(playback.get_key_state(SDLK_UP));
            SDL_Event event{};
            benchmark::DoNotOptimize(playback.poll_event(&event));
        }
    });
}
BENCHMARK(play)->Unit(benchmark::kMillisecond);

void play_before(benchmark::State& state) {
    time_runs(state, started_stream, [](std::istream& in) {
        for (int frame = 0; frame < frames; ++frame) {
            perform_before(in, ct_next_frame);
            for (int key = 0; key < keys_per_frame; ++key) perform_before(in, ct_get_key_state);
            perform_before(in, ct_poll_event);
        }
    });
}
BENCHMARK(play_before)->Unit(benchmark::kMillisecond);

// The game asks for a pick count, which the recording does not hold: the skip ahead performs
// every recorded command, with its two lines, to the recording's end.
void skip(benchmark::State& state) {
    time_runs(state, started_playback, [](playcontroller_playback& playback) {
        playback.check_next_command(ct_gl_render_mode);
    });
}
BENCHMARK(skip)->Unit(benchmark::kMillisecond);

void skip_before(benchmark::State& state) {
    time_runs(state, started_stream, [](std::istream& in) {
        const int expected = ct_gl_render_mode;
        int found = read_int(in);
        while (found != expected && !quit_flag) {
            log_line('-',
                     "playcontroller playback check next command: error in replay command "
                     "stream; will attempt to skip ahead to next_frame");
            log_report('-', "--- found ", ct_to_name(found), ", expected ", ct_to_name(expected));
            in.seekg(-4, std::ios::cur);
            if (!perform_before(in, found)) {
                log_report('!',
                           "playcontroller playback skip command fatal: error in command "
                           "stream, found ",
                           found);
                quit_flag = true;
                in.setstate(std::ios::failbit);
            }
            take_playback_keys();
            found = read_int(in);
        }
    });
}
BENCHMARK(skip_before)->Unit(benchmark::kMillisecond);

void dump(benchmark::State& state) {
    // The listing is swallowed too, as a file on /dev/null.
    std::FILE* const listing = std::fopen("/dev/null", "w");
    time_runs(state, started_playback,
              [&](playcontroller_playback& playback) { playback.dump(listing, -1, 1LL << 40); });
    std::fclose(listing);
}
BENCHMARK(dump)->Unit(benchmark::kMillisecond);

void dump_nested(benchmark::State& state) {
    std::FILE* const listing = std::fopen("/dev/null", "w");
    const auto start = [] {
        reset_flags();
        auto playback = std::make_unique<playcontroller_playback>();
        playback->init(nested_recording().raw);
        return playback;
    };
    time_runs(
        state, start,
        [&](playcontroller_playback& playback) { playback.dump(listing, -1, 1LL << 40); },
        nested_keys);
    std::fclose(listing);
}
BENCHMARK(dump_nested)->Unit(benchmark::kMillisecond);

void dump_before(benchmark::State& state) {
    time_runs(state, started_stream, [](std::istream& in) {
        while (!quit_flag) {
            const int code = read_int(in);
            in.seekg(-4, std::ios::cur);
            const long long offset = in ? static_cast<long long>(in.tellg()) : -1;
            std::cout << offset << "," << ct_to_name(code) << std::endl;
            if (!perform_before(in, code)) {
                log_report('!', "playcontroller playback: error in command stream, found ", code);
                quit_flag = true;
            }
        }
    });
}
BENCHMARK(dump_before)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    SDL_Init(SDL_INIT_TIMER);
    // The recorded seed reseeds the game's random streams, which must exist first.
    game::init_RN();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SDL_Quit();
    return 0;
}
