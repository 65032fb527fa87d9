// Archive read throughput: every file of a generated archive through fileglob::read,
// beside plain zlib uncompress of the same stored blocks from memory.
#include "support/glob_bytes.h"
#include "support/temp_folder.h"
#include "util/fileglob.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>

namespace {

// A few hundred files of mixed sizes, about 40 MB uncompressed, text-like so that zlib
// packs them about as well as game scripts and data.
struct bench_archive {
    temp_folder dir;
    std::vector<std::string> names;
    std::vector<std::string> stored;  // each file's stored bytes
    size_t total_bytes = 0;

    bench_archive() {
        static const char* words[] = {"sprite", "area",     "0.25", "renderable", "=",
                                      "{",      "}",        "type", "x",          "12",
                                      "local",  "function", "end",  "\n"};
        uint32_t seed = 12345;
        auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        glob_bytes::archive a;
        for (int i = 0; i < 320; ++i) {
            size_t size = i % 40 == 0 ? 2000000 : i % 8 == 0 ? 300000 : 1000 + next() % 60000;
            std::string content;
            while (content.size() < size) {
                content += words[(next() >> 8) % 14];
                content += (next() & 3) ? ' ' : static_cast<char>('a' + (next() >> 10) % 26);
            }
            content.resize(size);
            std::string name = "data/file" + std::to_string(i) + ".txt";
            a.add(name, content);
            names.push_back(name);
            stored.push_back(glob_bytes::stored(content));
            total_bytes += size;
        }
        dir.write("bench.glob", a.finish());
    }
};

bench_archive& shared_archive() {
    static std::unique_ptr<bench_archive> archive(new bench_archive);
    return *archive;
}

void BM_fileglob_read(benchmark::State& state) {
    bench_archive& archive = shared_archive();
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
BENCHMARK(BM_fileglob_read)->Unit(benchmark::kMillisecond);

void BM_zlib_uncompress_from_memory(benchmark::State& state) {
    bench_archive& archive = shared_archive();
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
BENCHMARK(BM_zlib_uncompress_from_memory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
