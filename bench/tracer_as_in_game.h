// The main of a benchmark whose code the leak tracer counts: OSSAWAY_BENCH_TRACER=1 switches the
// tracer on for every class first, as the game always runs, so that what its counting costs is
// timed too; unset, the code runs with the tracer off, as the tests' and tools' builds do.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string_view>

#include "util/tracer.h"

inline int run_benchmarks_tracer_as_asked(int argc, char** argv) {
    const char* tracer = std::getenv("OSSAWAY_BENCH_TRACER");
    if (tracer != nullptr && std::string_view(tracer) == "1") tracer_enable("all");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
