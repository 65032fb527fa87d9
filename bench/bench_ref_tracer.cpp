// Cost of sharing a handle and of building a traced object with every class traced.
#include <benchmark/benchmark.h>

#include "util/ref.h"
#include "util/tracer.h"

namespace {

struct bench_traced {
    TRACER_STRUCT(bench_traced);
};

void handle_copy(benchmark::State& state) {
    ref<int> source = mkref(new int(7));
    for (auto _ : state) {
        ref<int> copy = source;
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(handle_copy);

void traced_object(benchmark::State& state) {
    tracer_enable("all");
    for (auto _ : state) {
        bench_traced object;
        benchmark::DoNotOptimize(&object);
    }
    tracer_close();
}
BENCHMARK(traced_object);

}  // namespace

BENCHMARK_MAIN();
