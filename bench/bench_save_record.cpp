// Start-up meeting a hostile commit record of 100,000 entries (just under the record's 1 MiB
// cap), each naming a file outside the game's folders: read, check every entry, report a
// few, delete. Run pinned to one core and compare processor time; it should stay well under
// a second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "shell/save_recovery.h"
#include "support/temp_folder.h"
#include "util/save_record.h"

namespace {

void hostile_record_at_start_up(benchmark::State& state) {
    temp_folder dir;
    const std::filesystem::path old_working_folder = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::filesystem::create_directories(dir.file("world"));
    std::filesystem::create_directories(dir.file("user"));
    save_record record{std::filesystem::current_path().string(), {}};
    for (int n = 0; n < 100000; ++n) record.targets.push_back("/" + std::to_string(10000 + n));
    for (auto _ : state) {
        state.PauseTiming();
        {
            std::ofstream out(dir.file("user/save_commit.dat"), std::ios::binary);
            write_save_record(out, record);
        }
        state.ResumeTiming();
        recover_interrupted_saves(dir.file("user") + "/");
    }
    std::filesystem::current_path(old_working_folder);
}
BENCHMARK(hostile_record_at_start_up)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
