// Terrains: drawing a 50 x 50 and a 200 x 200 hilly terrain in pass 1 in a window under Xvfb
// (the lists compiled once, then one list call per frame; the compile count is reported),
// the cost of a frame that follows a change, the frame that first draws eight terrains of
// the largest side, a full compile of a 256 x 256 terrain (the largest an
// area holds) against one altitude change of it (goal: at most 1/50), and terrain-surface queries
// (goal: one interpolated query under 50 ns).
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "lua.hpp"
#include "resident_memory.h"
#include "render/resting_state.h"
#include "support/gl_window.h"
#include "terrain/terrain.h"
#include "terrain/terrasurf.h"
#include "world/area.h"

namespace {

constexpr int bench_w = 800, bench_h = 600;

bool open_window() {
    static const std::string error = gl_window_open(bench_w, bench_h, 32);
    if (!error.empty()) std::fprintf(stderr, "bench_terrain: %s\n", error.c_str());
    return error.empty();
}

// A size x size terrain of rolling hills, filtered and made visible as its area would.
struct hilly_terrain {
    lua_State* L = luaL_newstate();
    ref<terrain> t;
    terrasurf solid, visual;

    explicit hilly_terrain(int size) {
        luaL_dostring(L, "return {min_altitude = -3, max_altitude = 0}");
        t = generate_terrain(nullptr, "bench", size, size, L);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                t->set_altitude(x, y, -1.5 * (1 + std::sin(x * 0.3) * std::cos(y * 0.2)));
        solid.init(size, size);
        visual.init(size, size);
        refresh_terrain_surfaces({t}, solid, visual);
    }
    ~hilly_terrain() { lua_close(L); }

    // Looks down on the whole terrain.
    void look(int size) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, size, size, 0, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
};

// Argument 0 is the terrain's size; argument 1 is 1 when every frame changes an altitude, so
// that every frame recompiles the lists (the cost of one change), 0 for steady frames.
void terrain_draw_pass_1(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no window");
        return;
    }
    const int size = int(state.range(0));
    const bool change_every_frame = state.range(1) != 0;
    apply_resting_gl_state(0, 0, bench_w, bench_h);
    hilly_terrain h(size);
    h.look(size);
    terrain_view view;
    view.pass = 1;
    h.t->render(view);  // the first drawing compiles; steady frames after it only call the list
    glFinish();
    const int compiles_before = h.t->compile_count;
    for (auto _ : state) {
        if (change_every_frame) h.t->set_altitude(1, 1, -2);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        h.t->render(view);
        glFinish();
    }
    state.counters["compiles"] = h.t->compile_count - compiles_before;
    apply_resting_gl_state(0, 0, bench_w, bench_h);
}
BENCHMARK(terrain_draw_pass_1)
    ->ArgsProduct({{50, 200}, {0, 1}})
    ->ArgNames({"size", "change"})
    ->Unit(benchmark::kMillisecond);

// One frame of a terrain of the largest area, 256 x 256: argument 0 compiles it whole first (the
// baseline, as after a terrain refresh), 1 changes one altitude in the middle of the grid first,
// which compiles only the build-mode strips holding it, 2 only draws (what the frame costs without
// any compile, to take from the other two). Goal: the change's compile costs at most 1/50 of the
// full compile.
void terrain_compile_256(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no window");
        return;
    }
    constexpr int size = max_terrain_side;
    const int mode = int(state.range(0));
    apply_resting_gl_state(0, 0, bench_w, bench_h);
    hilly_terrain h(size);
    h.look(size);
    terrain_view view;
    view.pass = 1;
    h.t->render(view);
    glFinish();
    // Pass 12 draws no terrain: the frame is then the compile alone.
    view.pass = state.range(1) != 0 ? 1 : 12;
    const int compiles_before = h.t->compile_count;
    double altitude = -2;
    for (auto _ : state) {
        if (mode == 1) {
            altitude = altitude == -2 ? -1 : -2;  // always a new value
            h.t->set_altitude(size / 2, size / 2, altitude);
        } else if (mode == 0) {
            h.t->dirty = true;
        }
        h.t->render(view);
        glFinish();
    }
    state.counters["compiles"] = h.t->compile_count - compiles_before;
    apply_resting_gl_state(0, 0, bench_w, bench_h);
}
BENCHMARK(terrain_compile_256)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"mode", "draw"})
    ->Unit(benchmark::kMillisecond);

// Makes count terrains of the largest side from the description on top of L's stack, their hills
// and hollows out of step so that each lies on top somewhere.
std::vector<ref<terrain>> crossing_hills(int count, lua_State* L) {
    constexpr int size = max_terrain_side;
    std::vector<ref<terrain>> terrains;
    for (int k = 0; k < count; ++k) {
        terrains.push_back(generate_terrain(nullptr, "t" + std::to_string(k), size, size, L));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                terrains.back()->set_altitude(
                    x, y, (k % 2 ? 3 : -3) * (1 + std::sin(x * 0.3 + k) * std::cos(y * 0.2)));
    }
    return terrains;
}

// What `last_terrain_added` costs over the most terrains an area holds, each at the largest
// side, made fresh for every repetition as a game makes them: the first refresh also builds
// every render grid. Argument 0 is the number of terrains, argument 1 turns every derived step
// on (bumps everywhere, edge texture coordinates, two noise lookups a render point, the
// light-map ramp, altitudes whose blur and centering read every neighbour); 0 leaves the
// description empty. Processor time of the whole process, as a script's os.clock sees it; the
// counter "worst_ms" is the slowest repetition. Goal: eight under a second.
void terrain_refresh_fresh(benchmark::State& state) {
    constexpr int size = max_terrain_side;
    const int count = int(state.range(0));
    lua_State* L = luaL_newstate();
    luaL_dostring(L, state.range(1) != 0
                         ? "return {filter_bump_flag = true, filter_bump_prelimit = 100,"
                           " edge_texcoords_flag = true, lightmap_texcoords_flag = true,"
                           " min_altitude = -4, max_altitude = 4}"
                         : "return {}");
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ref<terrain>> terrains = crossing_hills(count, L);
        terrasurf solid, visual;
        solid.init(size, size);
        visual.init(size, size);
        state.ResumeTiming();
        const std::clock_t start = std::clock();
        refresh_terrain_surfaces(terrains, solid, visual);
        worst = std::max(worst, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
    }
    state.counters["worst_ms"] = worst;
    lua_close(L);
}
BENCHMARK(terrain_refresh_fresh)
    ->ArgsProduct({{1, 8}, {0, 1}})
    ->ArgNames({"terrains", "all_steps"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The frame that first draws eight terrains of the largest side, refreshed as
// `last_terrain_added` leaves them (made fresh each repetition), seen whole from above: the
// opaque and the transparent pass. Processor time of the whole process for that one frame;
// the counter "worst_ms" is the slowest repetition, "frame_MB" the resident memory the
// frame added and "next_frame_ms" the frame after it, which only draws. Goal: under a second.
void terrains_first_frame(benchmark::State& state) {
    if (!open_window()) {
        state.SkipWithError("no window");
        return;
    }
    constexpr int size = max_terrain_side;
    apply_resting_gl_state(0, 0, bench_w, bench_h);
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "return {min_altitude = -4, max_altitude = 4}");
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ref<terrain>> terrains = crossing_hills(8, L);
        terrasurf solid, visual;
        solid.init(size, size);
        visual.init(size, size);
        refresh_terrain_surfaces(terrains, solid, visual);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, size, size, 0, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        malloc_trim(0);
        const double resident_before = resident_megabytes();
        state.ResumeTiming();
        const auto frame = [&] {
            const std::clock_t start = std::clock();
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            terrain_view view;
            for (const int pass : {1, 3}) {
                view.pass = pass;
                for (const ref<terrain>& t : terrains) t->render(view);
            }
            glFinish();
            return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
        };
        worst = std::max(worst, frame());
        state.counters["frame_MB"] = resident_megabytes() - resident_before;
        // The next frame draws what the first built: the floor no build can go under.
        state.counters["next_frame_ms"] = frame();
        state.PauseTiming();
        terrains.clear();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    lua_close(L);
    apply_resting_gl_state(0, 0, bench_w, bench_h);
}
BENCHMARK(terrains_first_frame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The heap in use, as malloc counts it: what a game budgets for.
double heap_megabytes() {
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd) / 1e6;
}

// The memory of an area of the largest side with one terrain, refreshed as
// `last_terrain_added` leaves it, before its display lists are first compiled (the GL
// driver's copy of them comes on top). The counter "area_MB" is the area alone (its
// surfaces), "with_terrain_MB" the area with the terrain.
void area_memory_one_terrain(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    luaL_dostring(L, "return {}");
    for (auto _ : state) {
        const double before = heap_megabytes();
        ref<area> a = mkref(new area);
        a->init(nullptr, "bench", vecco<int, 2>(max_terrain_side, max_terrain_side));
        state.counters["area_MB"] = heap_megabytes() - before;
        a->add_terrain(generate_terrain(a.get(), "ground", max_terrain_side, max_terrain_side, L));
        a->refresh_terrain_visibility();
        state.counters["with_terrain_MB"] = heap_megabytes() - before;
    }
    lua_close(L);
}
BENCHMARK(area_memory_one_terrain)->Unit(benchmark::kMillisecond)->Iterations(1);

void terrasurf_get_surface(benchmark::State& state) {
    hilly_terrain h(200);
    double x = 0.1, y = 0.2, altitude = 0, sum = 0;
    vecco<double, 3> normal;
    for (auto _ : state) {
        h.solid.get_surface({x, y, 0.0}, altitude, normal);
        sum += altitude + normal[2];
        x = x > 199 ? 0.1 : x + 0.37;
        y = y > 199 ? 0.2 : y + 0.11;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(terrasurf_get_surface);

void terrasurf_point_altitude_and_label(benchmark::State& state) {
    hilly_terrain h(200);
    int x = 0, y = 0;
    double sum = 0;
    for (auto _ : state) {
        sum += h.solid.get_point_altitude(x, y) + h.solid.get_label(x, y);
        x = (x + 7) % 200;
        y = (y + 3) % 200;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(terrasurf_point_altitude_and_label);

}  // namespace

BENCHMARK_MAIN();
