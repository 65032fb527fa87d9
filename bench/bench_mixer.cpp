// Audio thread cost per device buffer of 1,024 frames: twenty voices mixed, and music
// decoded, each beside a plain copy of the same output buffer. The counter "x_realtime"
// says how many buffers' worth of real time one second of work covers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "audio/ogg_fixture.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "support/temp_folder.h"

namespace {

constexpr int frames = 1024;
constexpr double buffer_seconds = frames / 44100.0;

void report_realtime(benchmark::State& state) {
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * buffer_seconds, benchmark::Counter::kIsRate);
}

void BM_CopyBuffer(benchmark::State& state) {
    std::vector<short> source(2 * frames, 100), out(2 * frames);
    for (auto _ : state) {
        std::memcpy(out.data(), source.data(), out.size() * sizeof(short));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_realtime(state);
}
BENCHMARK(BM_CopyBuffer)->UseRealTime();

// Twenty looping voices at assorted rates, pans and volumes, past their fade-ins.
void BM_MixTwentyVoices(benchmark::State& state) {
    ridaz_mixer m;
    m.init(20);
    std::vector<int16_t> data(44100);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<int16_t>((i * 7919) % 30000 - 15000);
    ref<sample> base = mkref(new sample);
    base->data = data;
    base->loop_flag = true;
    base->loop_start = 1000;
    base->loop_end = 44000;
    for (int i = 0; i < 20; ++i) {
        ref<ridaz_voice> voice = m.allocate_voice();
        voice->init(base);
        voice->set_params(state.range(0) ? 1.0 : 0.6 + 0.07 * i, 0.3 + 0.03 * i, i / 19.0);
        voice->ready();
    }
    std::vector<short> out(2 * frames);
    m.mix_stereo_data(out.data(), frames);
    for (auto _ : state) {
        m.mix_stereo_data(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_realtime(state);
}
BENCHMARK(BM_MixTwentyVoices)->Arg(0)->Arg(1)->ArgName("unit_rate")->UseRealTime();

// A ten-second stereo song looping over its whole length at full level, at the mixer's
// rate (decoded straight into the buffer) and at 48 kHz (through the resampler).
void BM_MusicFill(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    temp_folder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    if (!make_ogg("song.ogg", 10 * rate, 2, rate) || fileglob::create("music.glob", {"song.ogg"}) != 0) {
        state.SkipWithError("could not make the song");
        std::filesystem::current_path(previous);
        return;
    }
    fileglob glob;
    glob.open("music.glob", false);
    ridaz_music_fileglob = &glob;
    ridaz_music player;
    player.init();
    player.volume = 1.0;
    player.push_song("song.ogg", 0, 0);
    player.finish_fade();
    std::vector<short> out(2 * frames);
    for (auto _ : state) {
        player.fill_buffer(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    report_realtime(state);
    player.close();
    ridaz_music_fileglob = nullptr;
    std::filesystem::current_path(previous);
}
BENCHMARK(BM_MusicFill)->Arg(44100)->Arg(48000)->ArgName("rate")->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
