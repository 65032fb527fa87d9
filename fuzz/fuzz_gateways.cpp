// The gateway-graph file reader: any bytes are loaded into a map. A refused file leaves the
// map empty; a taken one routes from its first node to its last and, written and read again,
// writes the same bytes once more (stored names stop at a zero byte, so the first writing
// may differ from the input).
#include <sstream>
#include <vector>

#include "harness.h"
#include "world/gateway.h"

namespace {

std::string written(gateway::map& m) {
    std::ostringstream out;
    m.save(out);
    return out.str();
}

std::vector<std::string> seeds() {
    gateway::map m;
    std::vector<std::string> made{written(m)};
    ref<gateway::node> well = mkref(new gateway::node);
    well->init(gateway::node::dest, "well", vecco<double, 3>(3.5, 3.5, 0.0), "meadow",
               vecco<double, 3>(0.0, 0.0, 0.0), "", north);
    ref<gateway::node> east_link = mkref(new gateway::node);
    east_link->init(gateway::node::link, "", vecco<double, 3>(8.5, 4.5, 0.0), "meadow",
                    vecco<double, 3>(0.0, 0.0, 0.0), "wood", east);
    ref<gateway::node> west_link = mkref(new gateway::node);
    west_link->init(gateway::node::link, "", vecco<double, 3>(0.5, 4.5, 0.0), "wood",
                    vecco<double, 3>(10.0, 0.0, 0.0), "meadow", west);
    gateway::edge walk;
    walk.init(well, east_link, {well->p, east_link->p}, {"door", "gate"});
    m.merge_area_map("meadow", {well, east_link}, {walk});
    m.merge_area_map("wood", {west_link}, {});
    made.push_back(written(m));
    return made;
}

}  // namespace

FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    gateway::map m;
    std::istringstream in(bytes);
    m.load(in);
    // A taken map with edges has nodes: an edge naming no node is refused.
    if (m.nodes().empty() && m.edges().empty()) return 0;
    // Any taken graph routes (loops, twin edges and nodes no edge touches included).
    std::vector<ref<gateway::node>> route;
    m.build_path(m.nodes().front(), m.nodes().back(), {"gate"}, route);
    const std::string first = written(m);
    gateway::map again;
    std::istringstream reread(first);
    again.load(reread);
    fuzz::require(written(again) == first, "a written map reads back the same bytes");
    return 0;
}
