// Block grids: drawing a 50 x 50 grid of 4-level stacks from its compiled sections, the
// rebuild that a change (a roof moving, a transform, a loaded stack map) costs, block-surface
// queries, and what adding a grid costs at its bounds (the most block types, the largest stack
// map). Needs a display (Xvfb) for the drawing cases.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <iostream>
#include <sstream>

#include "resident_memory.h"
#include "script/game_call.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "terrain/blockgrid.h"
#include "terrain/blocksurf.h"
#include "util/fileglob.h"

namespace {

constexpr int side = 50;

// A 50 x 50 grid with stacks of four blocks, three types in a checkered pattern.
ref<blockgrid> make_grid(lua_State* L) {
    luaL_dostring(L, "return {stone = {}, brick = {}, glass = {transparent_flag = true}}");
    ref<blockgrid> grid = generate_blockgrid("bench", side, side, L, blockgrid_script_calls());
    lua_pop(L, 1);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            auto& s = grid->stack(x, y);
            s.resize(4);
            for (int k = 0; k < 4; ++k) grid->init_block(s[size_t(k)], (x + y + k) % 3, {x, y, k});
        }
    }
    return grid;
}

void open_view() {
    const std::string error = gl_window_open(640, 480, 32);
    if (!error.empty()) std::abort();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, side, 0, side, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void grid_draw_compiled(benchmark::State& state) {
    open_view();
    lua_test_state L;
    ref<blockgrid> grid = make_grid(L);
    blockgrid_view view;
    grid->render(view);  // compiles once
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        grid->render(view);
        glFinish();
    }
    state.counters["sections"] = double(grid->visible_sections.size());
}
BENCHMARK(grid_draw_compiled)->Unit(benchmark::kMillisecond);

void grid_change_rebuild(benchmark::State& state) {
    open_view();
    lua_test_state L;
    ref<blockgrid> grid = make_grid(L);
    blockgrid_view view;
    grid->render(view);
    for (auto _ : state) {
        grid->lists_dirty = true;  // what a roof change or a transform leaves
        grid->render(view);
        glFinish();
    }
}
BENCHMARK(grid_change_rebuild)->Unit(benchmark::kMillisecond);

void grid_shadow_pass_after_change(benchmark::State& state) {
    open_view();
    lua_test_state L;
    ref<blockgrid> grid = make_grid(L);
    blockgrid_view view;
    grid->render(view);
    blockgrid_view shadow;
    shadow.untextured = true;
    shadow.may_rebuild = false;
    for (auto _ : state) {
        grid->lists_dirty = true;  // no rebuild in the shadow pass: the old lists are drawn
        grid->render(shadow);
        glFinish();
    }
}
BENCHMARK(grid_shadow_pass_after_change)->Unit(benchmark::kMillisecond);

void surface_queries(benchmark::State& state) {
    lua_test_state L;
    std::vector<ref<blockgrid>> grids{make_grid(L)};
    blocksurf surf;
    surf.init(side, side);
    surf.refresh(grids);
    surf.inc_barrier(10, 10, 2, "door", "door");
    const std::set<std::string> reqs{"key"};
    int i = 0;
    double sink = 0;
    for (auto _ : state) {
        const int x = i % side, y = (i / side) % side;
        sink += surf.get_altitude(x, y, -1.0, reqs);
        sink += surf.is_solid(x, y, -0.75);
        ++i;
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(surface_queries);

void surface_refresh(benchmark::State& state) {
    lua_test_state L;
    std::vector<ref<blockgrid>> grids{make_grid(L)};
    blocksurf surf;
    surf.init(side, side);
    for (auto _ : state) surf.refresh(grids);
}
BENCHMARK(surface_refresh)->Unit(benchmark::kMicrosecond);

// What `add_blockgrid` runs: the grid made from its description, its stack map read when
// there is one, and the area's block surface rebuilt. Processor time of the whole process,
// as a script's os.clock sees it, for a grid made fresh each repetition; the counter
// "worst_ms" is the slowest. Goal: under a second. The counter "grid_MB" is the heap the
// grid and the surface's share of it hold, before any drawing makes sections.
void time_grid_add(benchmark::State& state, lua_State* L, const std::string& stackmap) {
    constexpr int side = 256;
    blocksurf surf;
    surf.init(side, side);
    blockgrid_script_calls calls;
    calls.begin = game::call_begin;
    calls.call = game::call;
    calls.end = game::call_end;
    double worst = 0;
    for (auto _ : state) {
        const struct mallinfo2 before = mallinfo2();
        const std::clock_t start = std::clock();
        std::vector<ref<blockgrid>> grids{generate_blockgrid("bench", side, side, L, calls)};
        if (!stackmap.empty() && !grids[0]->load_stackmap(stackmap)) state.SkipWithError("refused");
        surf.refresh(grids);
        worst = std::max(worst, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
        const struct mallinfo2 after = mallinfo2();
        state.counters["grid_MB"] =
            (double(after.uordblks + after.hblkhd) - double(before.uordblks + before.hblkhd)) / 1e6;
        state.PauseTiming();
        grids.clear();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}

// The most block types a grid takes, 256, at the largest area side, no stack map.
void grid_add_most_types(benchmark::State& state) {
    lua_test_state L;
    L.run("types = {} for k = 1, 256 do types['b' .. k] = {floor_flag = k % 2 == 0} end");
    lua_getglobal(L, "types");
    time_grid_add(state, L, "");
}
BENCHMARK(grid_add_most_types)->Unit(benchmark::kMillisecond)->Iterations(5);

// The largest stack map the file reader takes (20,000,000 bytes), written by the grid's own
// writer: every stack of a 256 x 256 grid of the described types about 76 blocks high.
std::string largest_stackmap(lua_State* L) {
    ref<blockgrid> grid = generate_blockgrid("bench", 256, 256, L, blockgrid_script_calls());
    long header = 16;  // magic, sides, type count
    for (const blockgrid::block_type& type : grid->types) header += 4 + long(type.name.size());
    const long cells = long(grid->cells.size());
    const long blocks = (long(fileglob::max_loose_file_size) - header) / 4 - cells;
    for (long cell = 0; cell < cells; ++cell) {
        std::vector<blockgrid::block>& s = grid->cells[size_t(cell)];
        s.resize(size_t(blocks / cells + (cell < blocks % cells ? 1 : 0)));
        for (size_t k = 0; k < s.size(); ++k)
            s[k].type = int((size_t(cell) + k) % grid->types.size());
    }
    std::ostringstream out;
    grid->save_stackmap(out);
    return out.str();
}

// Adding a grid of 256 types with the largest stack map. Argument 0 is 1 when every type has a
// texture-offset function, one script call for each block, 0 for the offsets the engine
// works out itself.
void grid_add_largest_stackmap(benchmark::State& state) {
    lua_test_state L;
    L.run(state.range(0) != 0
              ? "types = {} for k = 1, 256 do types['b' .. k] = {texgen = function(x, y, z) "
                "return x * 0.1, z * 0.1 end} end"
              : "types = {} for k = 1, 256 do types['b' .. k] = {} end");
    lua_getglobal(L, "types");
    const std::string bytes = largest_stackmap(L);
    std::cout.setstate(std::ios::failbit);
    time_grid_add(state, L, bytes);
    std::cout.clear();
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(grid_add_largest_stackmap)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("texgen")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The frame that first draws a grid of 256 types holding the largest stack map, looking down
// on the whole grid: argument 0 is 1 when the types cycle through every stack, 0 for one type
// in every block. Processor time of the whole process for the one frame (the grid made fresh
// each repetition); the counter "worst_ms" is the slowest, "frame_MB" the resident memory the
// frame added and "sections" the type sections it built. Goal: under a second and within the
// game's memory bound of about 1 GB.
void grid_first_frame_largest_stackmap(benchmark::State& state) {
    constexpr int side = 256;
    if (!gl_window_open(640, 480, 32).empty()) {
        state.SkipWithError("no window");
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, side, 0, side, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    lua_test_state L;
    L.run("types = {} for k = 1, 256 do types['b' .. k] = {} end");
    lua_getglobal(L, "types");
    std::string bytes = largest_stackmap(L);
    if (state.range(0) == 0) {
        // The same stacks with every block of the first type, written by the grid's writer.
        ref<blockgrid> grid = generate_blockgrid("bench", side, side, L, blockgrid_script_calls());
        grid->load_stackmap(bytes);
        for (auto& s : grid->cells)
            for (auto& b : s) b.type = 0;
        std::ostringstream out;
        grid->save_stackmap(out);
        bytes = out.str();
    }
    double worst = 0, sections = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ref<blockgrid> grid = generate_blockgrid("bench", side, side, L, blockgrid_script_calls());
        if (!grid->load_stackmap(bytes)) state.SkipWithError("refused");
        malloc_trim(0);
        const double resident_before = resident_megabytes();
        state.ResumeTiming();
        const std::clock_t start = std::clock();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        grid->render(blockgrid_view());
        glFinish();
        worst = std::max(worst, 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC);
        state.counters["frame_MB"] = resident_megabytes() - resident_before;
        // The next frame draws what the first built: the floor no build can go under.
        const std::clock_t steady_start = std::clock();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        grid->render(blockgrid_view());
        glFinish();
        state.counters["next_frame_ms"] =
            1000.0 * double(std::clock() - steady_start) / CLOCKS_PER_SEC;
        sections = double(grid->visible_sections.size());
        state.PauseTiming();
        grid = ref<blockgrid>();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
    state.counters["sections"] = sections;
}
BENCHMARK(grid_first_frame_largest_stackmap)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("cycling")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
