// world::update of one current area with 100, 500 and 2,000 sprites, first bare, then each
// walking by union(line + collide) + face (a line in its own direction, collide against the
// ground, face toward a sprite looked up by name every step): time per update and heap
// allocations per update in steady state (the goal is none, and cost linear in count).
// Then the scaling rows: each mover kind (none, line, collide, path, union of line and
// collide) at 1,000 and at 50,000 sprites spread evenly over the largest area, with the time
// per sprite at 50,000 over the time per sprite at 1,000 (the goal is at most 1.3).
#include <benchmark/benchmark.h>

#include "support/allocation_counter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <time.h>

#include "lua.hpp"

#include "renderables/renderable.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/play.h"
#include "world/mover_factory.h"
#include "world/world.h"

namespace {

// The world only hands the listener state on to soundables, which these sprites lack.
sstate& unused_listener() {
    static sstate listener;
    return listener;
}

// The processor time of this thread: other work on a loaded machine does not count.
double thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e9 + double(now.tv_nsec);
}

// Where the index-th of count sprites stands in an area of the given side: the given tile
// order, or spread evenly over every tile when spread is set.
vecco<double, 3> sprite_position(int index, int count, int size, bool spread) {
    if (!spread) {
        const int row = size - 1;
        return vecco<double, 3>(0.5 + index % row, 0.5 + (index / row) % row, 0);
    }
    const long tile = long(index) * long(size) * long(size) / count;
    return vecco<double, 3>(0.5 + double(tile % size), 0.5 + double(tile / size), 0);
}

// Runs world::update on one current area of the given size holding state.range(0) sprites,
// each made ready by ready(sprite, index) after a plain renderable is attached. Returns the
// processor time per sprite in nanoseconds.
template <class Ready>
double measure_updates(benchmark::State& state, int size, Ready ready, bool spread = false) {
    game::init_RN();
    shadows_flag = false;  // no GL context in the benchmark
    cur_world = new world;
    cur_world->init(nullptr);
    ref<area> a = mkref(new area);
    a->init(nullptr, "bench", vecco<int, 2>(size, size));
    cur_world->open_area(a);
    cur_world->set_cur_area("bench");
    const int count = int(state.range(0));
    for (int i = 0; i < count; ++i) {
        ref<sprite> s = generate_sprite(a.get(), "sprite" + std::to_string(i),
                                        sprite_position(i, count, size, spread));
        a->add_sprite(s);
        s->set_renderable(mkref(new renderable));
        ready(*s, i);
    }
    cur_world->update(unused_listener(), 0.02);  // warm-up: the update's scratch list grows once

    const long before = heap_allocations.load();
    const double started = thread_cpu_ns();
    for (auto _ : state) cur_world->update(unused_listener(), 0.02);
    const double spent = thread_cpu_ns() - started;
    state.counters["allocs_per_update"] =
        benchmark::Counter(double(heap_allocations.load() - before) / double(state.iterations()));
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);

    cur_world->close();
    delete cur_world;
    cur_world = nullptr;
    return spent / double(state.iterations()) / double(count);
}

void world_update(benchmark::State& state) {
    measure_updates(state, 64, [](sprite& s, int) { s.body->sway_f = vecco<double, 3>(1, 0, 0); });
}
BENCHMARK(world_update)->Arg(100)->Arg(500)->Arg(2000);

// A union of a walk (a line in its own direction, then collide) and a face toward the next
// sprite, built from its description as a script would.
ref<mover> walker(lua_State* L, area* a, int i) {
    const double angle = i * 2.39996;  // the golden angle spreads the headings
    const std::string description =
        "return {type = 'union', movers = {"
        "{type = 'union', movers = {"
        "{type = 'line', direction_flag = true, speed = 1.5, x = " +
        std::to_string(std::cos(angle)) + ", y = " + std::to_string(std::sin(angle)) +
        "}, {type = 'collide'}}}, "
        "{type = 'face', sprite = 'sprite" +
        std::to_string((i + 1) % 100) + "'}}}";
    luaL_dostring(L, description.c_str());
    ref<mover> made = generate_mover(a, L);
    lua_pop(L, 1);
    return made;
}

// The ground's bound of 49 tiles keeps the walkers inside: beyond it every tile blocks.
void world_update_walkers(benchmark::State& state) {
    lua_State* L = luaL_newstate();
    measure_updates(state, 49, [&](sprite& s, int i) { s.set_mover(walker(L, s.parent, i)); });
    lua_close(L);
}
BENCHMARK(world_update_walkers)->Arg(100)->Arg(500)->Arg(2000);

// The mover kinds of the scaling rows, each made from a description a script could write:
// a line along the sprite's own heading, a collide that walks what the step moved, a path
// to a tile three along and two up (resting on its end afterwards), and a walking sprite's
// union of a line and a collide.
const char* const scaling_descriptions = R"(
return function(kind, x, y, heading)
    local line = {type = 'line', direction_flag = true, speed = 1.5,
                  x = math.cos(heading), y = math.sin(heading)}
    if kind == 1 then return line end
    if kind == 2 then return {type = 'collide'} end
    if kind == 3 then return {type = 'path', speed = 2, x = x + 3, y = y + 2} end
    return {type = 'union', movers = {line, {type = 'collide'}}}
end)";

enum scaling_kind { no_mover, line_mover, collide_mover, path_mover, union_mover };

constexpr int largest_area = 256;
constexpr int small_count = 1000;

ref<mover> scaling_mover(lua_State* L, area* a, int kind, const vecco<double, 3>& p, int i) {
    lua_pushvalue(L, -1);
    lua_pushinteger(L, kind);
    lua_pushnumber(L, p[0]);
    lua_pushnumber(L, p[1]);
    lua_pushnumber(L, i * 2.39996);  // the golden angle spreads the headings
    lua_call(L, 4, 1);
    ref<mover> made = generate_mover(a, L);
    lua_pop(L, 1);
    return made;
}

// Per kind, the time per sprite of each repetition at the small count, for the ratio, and the
// iterations they ran: the library's shorter trial runs, which find the count, are left out.
struct small_runs {
    long iterations = 0;
    std::vector<double> per_sprite;
};

std::map<int, small_runs>& small_times() {
    static std::map<int, small_runs> times;
    return times;
}

void record_small_run(int kind, long iterations, double per_sprite) {
    small_runs& runs = small_times()[kind];
    if (iterations < runs.iterations) return;
    if (iterations > runs.iterations) runs = small_runs{iterations, {}};
    runs.per_sprite.push_back(per_sprite);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Arguments: sprite count, mover kind. The small count runs first (registration order), so
// the large count reports its time per sprite over the small count's median.
void world_update_scaling(benchmark::State& state) {
    const int kind = int(state.range(1));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, scaling_descriptions);
    const double per_sprite = measure_updates(
        state, largest_area,
        [&](sprite& s, int i) {
            s.body->sway_f = vecco<double, 3>(1, 0, 0);
            if (kind != no_mover) s.set_mover(scaling_mover(L, s.parent, kind, s.body->p, i));
        },
        true);
    lua_close(L);
    if (state.range(0) == small_count) {
        record_small_run(kind, long(state.iterations()), per_sprite);
    } else if (!small_times()[kind].per_sprite.empty()) {
        state.counters["per_sprite_vs_1000"] = per_sprite / median(small_times()[kind].per_sprite);
    }
}
BENCHMARK(world_update_scaling)
    ->ArgNames({"sprites", "mover"})
    ->ArgsProduct({{small_count, 50000},
                   {no_mover, line_mover, collide_mover, path_mover, union_mover}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
