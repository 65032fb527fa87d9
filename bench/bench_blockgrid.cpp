// Block grids: drawing a 50 x 50 grid of 4-level stacks from its compiled sections, the
// rebuild that a change (a roof moving, a transform, a loaded stack map) costs, and
// block-surface queries. Needs a display (Xvfb) for the drawing cases.
#include <GL/glew.h>

#include <benchmark/benchmark.h>

#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "terrain/blockgrid.h"
#include "terrain/blocksurf.h"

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

}  // namespace

BENCHMARK_MAIN();
