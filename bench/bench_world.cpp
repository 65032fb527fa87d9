// world::update of one current area with 100, 500 and 2,000 sprites, first bare, then each
// walking by union(line + collide) + face (a line in its own direction, collide against the
// ground, face toward a sprite looked up by name every step): time per update and heap
// allocations per update in steady state (the goal is none, and cost linear in count).
#include <benchmark/benchmark.h>

#include "support/allocation_counter.h"

#include <cmath>
#include <string>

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

// Runs world::update on one current area of the given size holding state.range(0) sprites,
// each made ready by ready(sprite, index) after a plain renderable is attached.
template <class Ready>
void measure_updates(benchmark::State& state, int size, Ready ready) {
    game::init_RN();
    shadows_flag = false;  // no GL context in the benchmark
    cur_world = new world;
    cur_world->init(nullptr);
    ref<area> a = mkref(new area);
    a->init(nullptr, "bench", vecco<int, 2>(size, size));
    cur_world->open_area(a);
    cur_world->set_cur_area("bench");
    const int row = size - 1;
    for (int i = 0; i < state.range(0); ++i) {
        ref<sprite> s = generate_sprite(a.get(), "sprite" + std::to_string(i),
                                        vecco<double, 3>(0.5 + i % row, 0.5 + (i / row) % row, 0));
        a->add_sprite(s);
        s->set_renderable(mkref(new renderable));
        ready(*s, i);
    }
    cur_world->update(unused_listener(), 0.02);  // warm-up: the update's scratch list grows once

    const long before = heap_allocations.load();
    for (auto _ : state) cur_world->update(unused_listener(), 0.02);
    state.counters["allocs_per_update"] =
        benchmark::Counter(double(heap_allocations.load() - before) / double(state.iterations()));
    state.counters["ns_per_sprite"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);

    cur_world->close();
    delete cur_world;
    cur_world = nullptr;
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

}  // namespace

BENCHMARK_MAIN();
