// Archive read throughput: every file of a generated archive through fileglob::read, beside
// a plain zlib reader of the same archive (one positioned read of each block at an offset
// it already knows, then uncompress) and beside uncompress of the same stored blocks from
// memory, which reads nothing. One archive of mixed sizes, and archives of 256-byte, 4 KB
// and 1 MB files, each read all three ways. Ends with a table of fileglob's speed as a share
// of each baseline's, per archive, from the runs of this process: with repetitions, the
// spread is that of the runs paired by repetition (--benchmark_enable_random_interleaving
// spreads the machine's noise over all three alike).
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/fileglob.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Files text-like so that zlib packs them about as well as game scripts and data. By
// default a few hundred files of mixed sizes, about 40 MB uncompressed; with a size given,
// count files of exactly that size.
struct bench_archive {
    temp_folder dir;
    std::vector<std::string> names;
    std::vector<std::string> stored;  // each file's stored bytes
    std::vector<int32_t> offsets;     // each file's block in the archive
    size_t total_bytes = 0;

    explicit bench_archive(size_t file_size = 0, int count = 320) {
        static const char* words[] = {"sprite", "area",     "0.25", "renderable", "=",
                                      "{",      "}",        "type", "x",          "12",
                                      "local",  "function", "end",  "\n"};
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        glob_bytes::archive a;
        for (int i = 0; i < count; ++i) {
            size_t size = file_size     ? file_size
                          : i % 40 == 0 ? 2000000
                          : i % 8 == 0  ? 300000
                                        : 1000 + next() % 60000;
            std::string content;
            while (content.size() < size) {
                content += words[(next() >> 8) % 14];
                content += (next() & 3) ? ' ' : static_cast<char>('a' + (next() >> 10) % 26);
            }
            content.resize(size);
            std::string name = "data/file" + std::to_string(i) + ".txt";
            offsets.push_back(a.add(name, content));
            names.push_back(name);
            stored.push_back(glob_bytes::stored(content));
            total_bytes += size;
        }
        dir.write("bench.glob", a.finish());
    }
};

// range 0 is the mixed archive, else the size of every file.
bench_archive& shared_archive(size_t file_size = 0) {
    static std::map<size_t, std::unique_ptr<bench_archive>> archives;
    std::unique_ptr<bench_archive>& archive = archives[file_size];
    if (!archive) {
        const int count = file_size == 0 ? 320 : file_size >= (1 << 20) ? 16 : 512;
        archive.reset(new bench_archive(file_size, count));
    }
    return *archive;
}

// Every benchmark reads the mixed archive and the archives of 256-byte, 4 KB and 1 MB files.
void archive_sizes(benchmark::internal::Benchmark* b) {
    b->Arg(0)->Arg(256)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);
}

void BM_fileglob_read(benchmark::State& state) {
    bench_archive& archive = shared_archive(size_t(state.range(0)));
    fileglob glob;
    if (glob.open(archive.dir.file("bench.glob"), false) != 0) {
        state.SkipWithError("archive does not open");
        return;
    }
    byte_vector out;
    for (auto _ : state) {
        for (const std::string& name : archive.names) {
            if (glob.read(out, name) != 0) state.SkipWithError("read failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.total_bytes);
}
BENCHMARK(BM_fileglob_read)->Apply(archive_sizes);

void BM_zlib_uncompress_from_memory(benchmark::State& state) {
    bench_archive& archive = shared_archive(size_t(state.range(0)));
    std::vector<unsigned char> out(2000000);
    for (auto _ : state) {
        for (const std::string& s : archive.stored) {
            uLongf size = out.size();
            uncompress(out.data(), &size, reinterpret_cast<const Bytef*>(s.data()) + 4,
                       s.size() - 4);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.total_bytes);
}
BENCHMARK(BM_zlib_uncompress_from_memory)->Apply(archive_sizes);

// What a reader with no index of its own does at the least: it knows where each block is,
// reads its length and stored bytes with one pread and inflates them. The output buffer is
// reused and larger than any file, which lets zlib use its fast loop to the end.
void BM_zlib_plain_reader(benchmark::State& state) {
    bench_archive& archive = shared_archive(size_t(state.range(0)));
    const int fd = ::open(archive.dir.file("bench.glob").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        state.SkipWithError("archive does not open");
        return;
    }
    std::vector<unsigned char> block(4 + 2000000), out(2000000);
    for (auto _ : state) {
        for (size_t i = 0; i < archive.stored.size(); ++i) {
            const size_t whole = 4 + archive.stored[i].size();
            if (::pread(fd, block.data(), whole, archive.offsets[i]) != ssize_t(whole))
                state.SkipWithError("read failed");
            uLongf size = out.size();
            if (uncompress(out.data(), &size, block.data() + 8, whole - 8) != Z_OK)
                state.SkipWithError("uncompress failed");
            benchmark::DoNotOptimize(out.data());
        }
    }
    ::close(fd);
    state.SetBytesProcessed(int64_t(state.iterations()) * archive.total_bytes);
}
BENCHMARK(BM_zlib_plain_reader)->Apply(archive_sizes);

// The console's lines, and each run's CPU time per pass kept by benchmark and archive.
class ratio_reporter : public benchmark::ConsoleReporter {
  public:
    ratio_reporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times[std::atol(run.run_name.args.c_str())][run.run_name.function_name].push_back(
                    run.cpu_accumulated_time / double(run.iterations));
    }

    void print_table() const {
        std::printf("\n%-10s %12s %24s %24s\n", "archive", "fileglob us", "plain reader: ratio",
                    "from memory: ratio");
        for (const auto& [size, by_name] : times) {
            const auto glob = by_name.find("BM_fileglob_read");
            if (glob == by_name.end()) continue;
            const std::string label = size == 0 ? "mixed" : std::to_string(size) + " B";
            std::printf("%-10s %12.0f", label.c_str(), 1e6 * mean(glob->second));
            for (const char* baseline : {"BM_zlib_plain_reader", "BM_zlib_uncompress_from_memory"})
                print_ratio(glob->second, by_name, baseline);
            std::printf("\n");
        }
    }

  private:
    using seconds_by_name = std::map<std::string, std::vector<double>>;
    std::map<long, seconds_by_name> times;  // by the archive's file size, 0 for mixed

    static double mean(const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / double(v.size());
    }

    // The baseline's time over fileglob's (1 is as fast, above 1 faster), the mean, then the
    // lowest and highest of the runs paired by repetition.
    static void print_ratio(const std::vector<double>& glob, const seconds_by_name& by_name,
                            const char* baseline) {
        const auto found = by_name.find(baseline);
        if (found == by_name.end() || found->second.empty() || mean(glob) <= 0) {
            std::printf(" %24s", "-");
            return;
        }
        const std::vector<double>& base = found->second;
        double low = 1e9, high = 0;
        for (size_t i = 0; i < std::min(glob.size(), base.size()); ++i) {
            low = std::min(low, base[i] / glob[i]);
            high = std::max(high, base[i] / glob[i]);
        }
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.2f (%.2f-%.2f)", mean(base) / mean(glob), low, high);
        std::printf(" %24s", cell);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.print_table();
    return 0;
}
