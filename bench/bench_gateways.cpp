// The gateway graph: routes corner to corner across lattices of 200, 1,000 and 5,000 nodes
// (walks of varied length, every seventh one gated by a barrier name), an area's gateway
// merge with n border nodes and k barrier names in the area, and the save of a 256 x 256
// area whose merge has the most to do: a generated level of stacks and barriers, and an open
// field with the most link nodes a side allows, places and walls of barrier blocks. The
// merge of a town of 80 places, hills of 100 places and the generated level is timed beside
// the pairwise search it must equal, in the same run, and the bytes of both are compared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "tracer_as_in_game.h"

#include "render/render_switches.h"
#include "script/game_rn.h"
#include "support/gateway_field.h"
#include "support/gateway_levels.h"
#include "support/gateway_pairwise.h"
#include "support/lua_test_state.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "terrain/label_table.h"
#include "terrain/terrain.h"
#include "world/area.h"
#include "world/gateway.h"
#include "world/world.h"

namespace {

using v3 = vecco<double, 3>;

// Swallows the report lines of the timed work, and gives the stream back afterwards.
class quiet_log {
  public:
    quiet_log() : kept(std::cout.rdbuf(&sink)) {}
    ~quiet_log() { std::cout.rdbuf(kept); }

  private:
    struct null_buffer : std::streambuf {
        int overflow(int c) override { return c; }
    } sink;
    std::streambuf* kept;
};

gateway::map make_lattice(int node_count) {
    std::vector<ref<gateway::node>> nodes;
    std::vector<gateway::edge> edges;
    int side = 1;
    while (side * side < node_count) ++side;
    for (int i = 0; i < node_count; ++i) {
        ref<gateway::node> n = mkref(new gateway::node);
        const double x = 10.0 * (i % side);
        const double y = 10.0 * (i / side);
        n->init(gateway::node::dest, "n" + std::to_string(i), v3(x, y, 0.0),
                "area" + std::to_string(i / 50), v3(0.0, 0.0, 0.0), "", north);
        nodes.push_back(n);
    }
    for (int i = 0; i < node_count; ++i) {
        for (int j : {i + 1, i + side}) {
            if (j >= node_count || (j == i + 1 && j % side == 0)) continue;
            gateway::edge e;
            std::vector<v3> steps(std::size_t(10 + (i * 7 + j) % 9), v3(0.0, 0.0, 0.0));
            std::set<std::string> reqs;
            if ((i + j) % 7 == 0) reqs.insert("gate");
            e.init(nodes[std::size_t(i)], nodes[std::size_t(j)], steps, reqs);
            edges.push_back(e);
        }
    }
    gateway::map m;
    m.replace(std::move(nodes), std::move(edges));
    return m;
}

void BM_route(benchmark::State& state) {
    const gateway::map m = make_lattice(int(state.range(0)));
    std::vector<ref<gateway::node>> route;
    for (auto _ : state) {
        m.build_path(m.nodes().front(), m.nodes().back(), {"gate"}, route);
        benchmark::DoNotOptimize(route.data());
    }
    state.counters["route"] = double(route.size());
    state.counters["edges"] = double(m.edges().size());
}

// A square area whose north and south sides are passable on every other tile only (the
// corners shut), so each side gives one link node per open tile: n / 2 on each. k barrier
// names stand on single inner tiles, which the walks go around.
ref<area> make_gated_area(lua_test_state& L, int node_count, int name_count) {
    const int per_side = node_count / 2;
    const int size = 2 * per_side + 2;
    ref<area> a = mkref(new area);
    a->init(nullptr, "field", vecco<int, 2>(size, size));
    L.push("{}");
    a->add_terrain(generate_terrain(a.get(), "ground", size, size, L));
    lua_pop(L.get(), 1);
    a->refresh_physics();
    for (int i = 0; i < name_count; ++i)
        a->block_surface->inc_barrier(2 + i % (size - 4), 2 + 2 * (i / (size - 4)), 0, "gate",
                                      "g" + std::to_string(i));
    return a;
}

// Shuts border tiles by raising their ground out of the scan's reach.
void shut_borders(area& a) {
    const int size = a.size[0];
    for (int x = 0; x < size - 1; x += 2)
        for (int y : {0, size - 2}) a.set_altitude("ground", x, y, -3);
    for (int y = 0; y < size - 1; ++y)
        for (int x : {0, size - 2}) a.set_altitude("ground", x, y, -3);
}

void BM_area_merge(benchmark::State& state) {
    lua_test_state L;
    ref<area> a = make_gated_area(L, int(state.range(0)), int(state.range(1)));
    shut_borders(*a);
    gateway::map m;
    {
        quiet_log quiet;
        a->merge_gateways(m);
    }
    for (auto _ : state) {
        quiet_log quiet;
        a->merge_gateways(m);
    }
    state.counters["nodes"] = double(m.nodes().size());
    state.counters["edges"] = double(m.edges().size());
}

gateway_field::shape save_field(int which) {
    gateway_field::shape f;
    if (which == 1) {
        f.stacks = 0;
        f.teeth = true;
        f.places = 200;
        f.barriers = 200;
        f.names = 12;
        f.barrier_levels = 1;
        f.barrier_height = 4;
    }
    return f;
}

// area::save of field 0 (the generated level) or 1 (the open field) in a fresh world, in a
// temporary folder; the files are written again at each save.
void BM_area_save(benchmark::State& state) {
    blocklabel::clear_labels();
    game::init_RN();
    shadows_flag = false;  // no GL context in the benchmark
    temp_folder folder;
    working_dir inside(folder.path());
    lua_test_state L;
    cur_world = new world;
    cur_world->init(nullptr);
    {
        ref<area> a = gateway_field::make(L, save_field(int(state.range(0))));
        cur_world->open_area(a);
        for (auto _ : state) {
            quiet_log quiet;
            a->save();
        }
        state.counters["nodes"] = double(cur_world->gateways.nodes().size());
        state.counters["edges"] = double(cur_world->gateways.edges().size());
    }
    delete cur_world;
    cur_world = nullptr;
}

ref<area> merged_level(lua_test_state& L, int which) {
    if (which == 0) return gateway_levels::make_town(L, 80);
    if (which == 1) return gateway_levels::make_hills(L, 100);
    return gateway_field::make(L, gateway_field::shape());
}

// The walks of the town (0), the hills (1) and the generated level (2), timed in wall time on
// every core without the limits (the generated level's walks are larger than the gateway file
// may be, which "file_bytes" shows); after the timed runs the pairwise search makes the same
// walks once, timed too, and "identical" says whether both give the same gateway file.
void BM_merge_beside_pairwise(benchmark::State& state) {
    blocklabel::clear_labels();
    lua_test_state L;
    ref<area> a;
    gateway_pairwise::node_list nodes;
    {
        quiet_log quiet;
        a = merged_level(L, int(state.range(0)));
        nodes = gateway_pairwise::scan(*a);
    }
    std::vector<gateway::edge> edges;
    gateway::walk_result result;
    const gateway::walk_limits unlimited{SIZE_MAX, SIZE_MAX};
    // The processor time of every thread, so that a busy machine's wall time can be read
    // against what the cores did.
    const std::clock_t cpu_start = std::clock();
    for (auto _ : state) {
        quiet_log quiet;
        edges.clear();
        result = a->build_gateway_edges(nodes, edges, unlimited);
    }
    const double cpu_per_merge =
        double(std::clock() - cpu_start) / CLOCKS_PER_SEC / double(state.iterations());
    std::vector<gateway::edge> expected;
    std::string expected_log;
    const auto start = std::chrono::steady_clock::now();
    {
        quiet_log quiet;
        gateway_pairwise::pairwise_edges(*a, nodes, expected, expected_log);
    }
    const std::chrono::duration<double> pairwise = std::chrono::steady_clock::now() - start;
    quiet_log quiet;
    const bool identical = result.complete && gateway_pairwise::saved(nodes, edges) ==
                                                  gateway_pairwise::saved(nodes, expected);
    state.counters["nodes"] = double(nodes.size());
    state.counters["walks"] = double(result.walks);
    state.counters["expanded"] = double(result.expanded);
    state.counters["threads"] = double(result.threads);
    state.counters["cpu_s"] = cpu_per_merge;
    state.counters["pairwise_s"] = pairwise.count();
    state.counters["identical"] = identical ? 1 : 0;
    gateway::map m;
    m.replace(nodes, std::move(edges));
    state.counters["file_bytes"] = double(m.file_bytes());
    blocklabel::clear_labels();
}

}  // namespace

BENCHMARK(BM_merge_beside_pairwise)
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_area_save)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_route)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_area_merge)->ArgsProduct({{10, 30, 60}, {0, 4, 8, 12}})->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) { return run_benchmarks_tracer_as_asked(argc, argv); }
