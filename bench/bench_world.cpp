// world::update of one current area with 100, 500 and 2,000 sprites: time per update and
// heap allocations per update in steady state (the goal is none, and cost linear in count).
#include <benchmark/benchmark.h>

#include "allocation_counter.h"

#include <string>

#include "renderables/renderable.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "shell/play.h"
#include "world/world.h"

namespace {

// The world only hands the listener state on to soundables, which these sprites lack.
sstate& unused_listener() {
    static sstate listener;
    return listener;
}

void world_update(benchmark::State& state) {
    game::init_RN();
    shadows_flag = false;  // no GL context in the benchmark
    cur_world = new world;
    cur_world->init(nullptr);
    ref<area> a = mkref(new area);
    a->init(nullptr, "bench", vecco<int, 2>(64, 64));
    cur_world->open_area(a);
    cur_world->set_cur_area("bench");
    for (int i = 0; i < state.range(0); ++i) {
        ref<sprite> s = generate_sprite(a.get(), "sprite" + std::to_string(i),
                                        vecco<double, 3>(i % 64, i / 64, 0));
        a->add_sprite(s);
        s->set_renderable(mkref(new renderable));
        s->body->sway_f = vecco<double, 3>(1, 0, 0);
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
BENCHMARK(world_update)->Arg(100)->Arg(500)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
