// Value noise and random draws: noise runs for every terrain point and cloud sample, rngen for
// every scripted and effect random number.
#include <benchmark/benchmark.h>

#include "util/fastnoise.h"
#include "util/rmatrix.h"
#include "util/rngen.h"

static void bm_fastnoise_noise(benchmark::State& state) {
    fastnoise n;
    n.init(1);
    double x = -40.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n.noise(vecco<double, 3>(x, x * 0.7, x * 0.3)));
        x += 0.013;
        if (x > 40.0) x = -40.0;
    }
}
BENCHMARK(bm_fastnoise_noise);

static void bm_rngen_get(benchmark::State& state) {
    rngen r;
    r.seed(1);
    for (auto _ : state) benchmark::DoNotOptimize(r.get());
}
BENCHMARK(bm_rngen_get);

static void bm_rmatrix_product(benchmark::State& state) {
    rmatrix a, b;
    a.build_euler(vecco<double, 3>(0.1, 0.2, 0.3));
    b.build_translation(vecco<double, 3>(1, 2, 3));
    for (auto _ : state) {
        a *= b;
        benchmark::DoNotOptimize(a.m[0]);
    }
}
BENCHMARK(bm_rmatrix_product);

BENCHMARK_MAIN();
