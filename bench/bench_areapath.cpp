// Path finding inside an area: searches on 49 x 49 fixtures (an open field corner to corner,
// an unreachable goal, a maze, two floors joined by a bridge), on a 512 x 512 field, and a
// path of two tiles in a 64 x 64 and in a 2048 x 2048 area, whose times should match: a
// search costs what it walks, not what the area holds.
// Reports expansions per second (items) and heap allocations per search (counters: the
// first search of a run, and each search after it).
// The walled grid sets the area's search beside a plain A* over a flat array grid on the same
// cells and queries: a fifth of the cells are walls, raised as barriers in the area. The grid
// is 256 x 256, the largest area a game can open (a 512 x 512 area is refused when it opens).
// Its ratio benchmark times both in each iteration, so a loaded machine slows both alike, and
// reports the area search's expansions per second over the plain search's (ratio_vs_plain).
#include <benchmark/benchmark.h>

#include "support/allocation_counter.h"

#include <time.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "plain_grid_astar.h"
#include "tracer_as_in_game.h"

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

// The side of the walled grid: the largest area a game can open.
constexpr int walled_side = 256;

// splitmix64: the same walls and queries on every machine.
std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
}

struct walled_grid {
    // As the area sees them: its last row and column are never entered, so they count too.
    std::vector<std::uint8_t> walls;
    ref<area> a;
    // Start and goal cells (sx, sy, gx, gy), both free, at least half the side apart.
    std::vector<std::array<int, 4>> queries;
    // Per query, the area search's expansions (counted by the plain algorithm over the same
    // step rule) and its path's length.
    std::vector<long> area_expansions;
    std::vector<std::size_t> path_lengths;
};

const walled_grid& the_walled_grid() {
    static const walled_grid grid = [] {
        walled_grid w;
        const int side = walled_side;
        w.walls.assign(std::size_t(side) * side, 0);
        w.a = mkref(new area);
        w.a->init(nullptr, "walled", vecco<int, 2>(side, side));
        std::uint64_t seed = 35;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const bool edge = x == side - 1 || y == side - 1;
                const bool wall = next_random(seed) % 5 == 0;
                // Four levels high: the top stands two units up, beyond one step's reach.
                if (wall) raise(*w.a, x, y, 0, 4);
                w.walls[std::size_t(y) * side + x] = wall || edge;
            }
        while (w.queries.size() < 8) {
            std::array<int, 4> q;
            for (int& c : q) c = int(next_random(seed) % (side - 1));
            const bool free = !w.walls[std::size_t(q[1]) * side + q[0]] &&
                              !w.walls[std::size_t(q[3]) * side + q[2]];
            if (free && std::abs(q[0] - q[2]) + std::abs(q[1] - q[3]) >= side / 2)
                w.queries.push_back(q);
        }
        for (const auto& q : w.queries) {
            const fixture f{w.a, v3(q[0] + 0.5, q[1] + 0.5, 0), v3(q[2] + 0.5, q[3] + 0.5, 0)};
            std::vector<v3> path;
            w.area_expansions.push_back(count_expansions(f, path));
            w.path_lengths.push_back(path.size());
        }
        return w;
    }();
    return grid;
}

double thread_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// Runs every query through the area's search; false when a path's length differs from the
// one counted when the grid was made.
bool area_queries(const walled_grid& w, std::vector<v3>& path) {
    bool same = true;
    for (std::size_t i = 0; i < w.queries.size(); ++i) {
        const auto& q = w.queries[i];
        areapath::build_path(w.a.get(), v3(q[0] + 0.5, q[1] + 0.5, 0),
                             v3(q[2] + 0.5, q[3] + 0.5, 0), path, 0, none);
        same = same && path.size() == w.path_lengths[i];
    }
    return same;
}

// Runs every query through the plain search; false when a path's length differs from the
// area search's (both find shortest paths, whose ties may differ).
bool plain_queries(const walled_grid& w, plain_grid_astar& plain, long& expansions) {
    bool same = true;
    for (std::size_t i = 0; i < w.queries.size(); ++i) {
        const auto& q = w.queries[i];
        same = same &&
               std::size_t(plain.search(q[0], q[1], q[2], q[3], expansions)) == w.path_lengths[i];
    }
    return same;
}

long sum(const std::vector<long>& counts) {
    long total = 0;
    for (long c : counts) total += c;
    return total;
}

void BM_walled_grid_area_search(benchmark::State& state) {
    const walled_grid& w = the_walled_grid();
    std::vector<v3> path;
    bool same = true;
    for (auto _ : state) same = area_queries(w, path) && same;
    if (!same) state.SkipWithError("a path's length differs from the plain search's");
    state.SetItemsProcessed(state.iterations() * sum(w.area_expansions));
}

void BM_walled_grid_plain_astar(benchmark::State& state) {
    const walled_grid& w = the_walled_grid();
    plain_grid_astar plain(walled_side, w.walls);
    long expansions = 0;
    bool same = true;
    for (auto _ : state) same = plain_queries(w, plain, expansions) && same;
    if (!same) state.SkipWithError("a path's length differs from the area search's");
    state.SetItemsProcessed(expansions);
}

// Both searches in each iteration, each timed on its own.
void BM_walled_grid_ratio(benchmark::State& state) {
    const walled_grid& w = the_walled_grid();
    plain_grid_astar plain(walled_side, w.walls);
    std::vector<v3> path;
    long plain_expansions = 0;
    double area_time = 0, plain_time = 0;
    bool same = true;
    for (auto _ : state) {
        const double t0 = thread_seconds();
        same = area_queries(w, path) && same;
        const double t1 = thread_seconds();
        same = plain_queries(w, plain, plain_expansions) && same;
        const double t2 = thread_seconds();
        area_time += t1 - t0;
        plain_time += t2 - t1;
    }
    if (!same) state.SkipWithError("the two searches' path lengths differ");
    const double area_rate = double(state.iterations() * sum(w.area_expansions)) / area_time;
    const double plain_rate = double(plain_expansions) / plain_time;
    state.counters["area_exp_per_s"] = area_rate;
    state.counters["plain_exp_per_s"] = plain_rate;
    state.counters["ratio_vs_plain"] = area_rate / plain_rate;
    state.counters["area_us_per_query"] =
        1e6 * area_time / double(state.iterations() * w.queries.size());
    state.counters["plain_us_per_query"] =
        1e6 * plain_time / double(state.iterations() * w.queries.size());
}

BENCHMARK(BM_open_field_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_unreachable_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_maze_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_two_floors_bridge_49)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_open_field_512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_two_tiles_64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_two_tiles_2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_walled_grid_area_search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walled_grid_plain_astar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walled_grid_ratio)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks_tracer_as_asked(argc, argv); }
