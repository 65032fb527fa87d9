// Path finding inside an area: searches on 49 x 49 fixtures (an open field corner to corner,
// an unreachable goal, a maze, two floors joined by a bridge), on a 512 x 512 field, and a
// path of two tiles in a 64 x 64 and in a 2048 x 2048 area, whose times should match: a
// search costs what it walks, not what the area holds.
// Reports expansions per second (items) and heap allocations per search (counters: the
// first search of a run, and each search after it).
#include <benchmark/benchmark.h>

#include "support/allocation_counter.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "world/area.h"
#include "world/areapath.h"
#include "world/astar.h"

namespace {

using v3 = vecco<double, 3>;
const std::set<std::string> none;

struct fixture {
    ref<area> a;
    v3 start, end;
};

// A barrier column of levels 0 to top - 1 at (x, y): walkers stand on it at -0.5 * top.
void raise(area& a, int x, int y, int from, int to) {
    for (int level = from; level < to; ++level)
        a.block_surface->inc_barrier(x, y, level, "wall", "wall");
}

fixture make_field(int side) {
    fixture f{mkref(new area), v3(0.5, 0.5, 0), v3(side - 1.5, side - 1.5, 0)};
    f.a->init(nullptr, "field", vecco<int, 2>(side, side));
    return f;
}

fixture make_unreachable() {
    fixture f = make_field(50);
    f.end = v3(49.5, 0.5, 0);  // the last column is never entered
    return f;
}

// Walls four levels high in every fourth column, open at the bottom and top in turn.
fixture make_maze() {
    fixture f = make_field(50);
    for (int x = 2; x < 48; x += 4) {
        const bool open_top = (x / 4) % 2 == 0;
        for (int y = 0; y < 49; ++y)
            if (open_top ? y > 1 : y < 47) raise(*f.a, x, y, 0, 4);
    }
    return f;
}

// A bridge at -3 along row 24 from column 10 to 38, reached by ramps of half a level per
// tile; a walker on the ground passes under it.
fixture make_bridge() {
    fixture f = make_field(50);
    for (int x = 10; x <= 38; ++x) raise(*f.a, x, 24, 4, 6);
    for (int k = 1; k <= 5; ++k) {
        raise(*f.a, 10 - k, 24, 0, 6 - k);
        raise(*f.a, 38 + k, 24, 0, 6 - k);
    }
    f.start = v3(4.5, 24.5, 0);
    f.end = v3(24.5, 24.5, -3);
    return f;
}

// The expansions of one search, counted through the same step rule the search uses, with the
// met nodes in an ordered map: the plain algorithm, whose path is left in plain_path.
long count_expansions(const fixture& f, std::vector<v3>& plain_path) {
    long expanded = 0;
    const area* a = f.a.get();
    auto neighbours = [&](const v3& n, std::vector<v3>& out) {
        ++expanded;
        const double offsets[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
        for (const auto& o : offsets) {
            v3 c(n[0] + o[0], n[1] + o[1], n[2]);
            if (a->check_path_step(c, none)) out.push_back(c);
        }
    };
    v3 s(std::floor(f.start[0]) + 0.5, std::floor(f.start[1]) + 0.5,
         std::floor(2 * f.start[2]) * 0.5);
    v3 e(std::floor(f.end[0]) + 0.5, std::floor(f.end[1]) + 0.5, std::floor(2 * f.end[2]) * 0.5);
    a->check_path_step(s, none);
    a->check_path_step(e, none);
    auto h = [&](const v3& n) {
        return std::sqrt((n[0] - e[0]) * (n[0] - e[0]) + (n[1] - e[1]) * (n[1] - e[1]) +
                         (n[2] - e[2]) * (n[2] - e[2]));
    };
    auto g = [&](const v3&, const v3& t) {
        return a->get_top_terrain_step_factor(int(t[0]), int(t[1]));
    };
    astar::build_path(s, astar::end_point_fn<v3>(e), neighbours, h, g, plain_path);
    return expanded;
}

// Two tiles east from the middle of a field.
fixture make_two_tiles(int side) {
    fixture f = make_field(side);
    f.start = v3(side / 2 + 0.5, side / 2 + 0.5, 0);
    f.end = v3(side / 2 + 2.5, side / 2 + 0.5, 0);
    return f;
}

void run(benchmark::State& state, fixture (*make)()) {
    const fixture f = make();
    std::vector<v3> path, plain_path;
    const long expansions = count_expansions(f, plain_path);
    // The first search grows the memory that later searches reuse; it is counted apart.
    const long cold_before = heap_allocations.load(std::memory_order_relaxed);
    areapath::build_path(f.a.get(), f.start, f.end, path, 0, none);
    state.counters["allocs_first_search"] =
        double(heap_allocations.load(std::memory_order_relaxed) - cold_before);
    long allocated = 0, searches = 0;
    for (auto _ : state) {
        const long before = heap_allocations.load(std::memory_order_relaxed);
        areapath::build_path(f.a.get(), f.start, f.end, path, 0, none);
        allocated += heap_allocations.load(std::memory_order_relaxed) - before;
        ++searches;
        benchmark::DoNotOptimize(path.data());
    }
    if (path != plain_path) state.SkipWithError("the path differs from the plain search's");
    state.SetItemsProcessed(state.iterations() * expansions);
    state.counters["expansions"] = double(expansions);
    state.counters["path"] = double(path.size());
    state.counters["allocs_per_search"] = searches ? double(allocated) / double(searches) : 0;
}

void BM_open_field_49(benchmark::State& state) {
    run(state, [] { return make_field(50); });
}
void BM_unreachable_49(benchmark::State& state) {
    run(state, make_unreachable);
}
void BM_maze_49(benchmark::State& state) {
    run(state, make_maze);
}
void BM_two_floors_bridge_49(benchmark::State& state) {
    run(state, make_bridge);
}
void BM_open_field_512(benchmark::State& state) {
    run(state, [] { return make_field(513); });
}
void BM_two_tiles_64(benchmark::State& state) {
    run(state, [] { return make_two_tiles(64); });
}
void BM_two_tiles_2048(benchmark::State& state) {
    run(state, [] { return make_two_tiles(2048); });
}

BENCHMARK(BM_open_field_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_unreachable_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_maze_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_two_floors_bridge_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_open_field_512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_two_tiles_64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_two_tiles_2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
