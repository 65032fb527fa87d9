// Routing across the gateway graph: the A* search over the nodes' slots in the adjacency
// index, a step costing the tile count of the first edge in list order that joins the two
// nodes (a border link costs 0) and the estimate the straight distance of the area-local
// positions. The map keeps its adjacency index from one search to the next, so a search
// neither walks the whole edge list for every node it expands nor builds the index again
// while the edges stay as they are; its met nodes live in an array by slot, forgotten between
// searches by a stamp, so a search does no lookup by key and no handle counting per step.
#include "util/log.h"
#include "world/astar.h"
#include "world/astar_slot_index.h"
#include "world/gateway.h"

namespace gateway {

namespace {

// Kept between searches for their memory alone.
struct route_memory {
    astar::slot_index index;
    astar::workspace<std::size_t> work;
    std::vector<std::size_t> slots;
};

}  // namespace

const adjacency& map::routes() const {
    if (!route_index) route_index.emplace(edge_list);
    return *route_index;
}

void map::build_path(const ref<node>& start, const ref<node>& goal,
                     const std::set<std::string>& reqs, std::vector<ref<node>>& route) const {
    route.clear();
    if (!start || !goal) return;
    const adjacency& index = routes();
    // A start that no edge touches has no neighbours; it takes the slot past the last.
    const std::size_t outside = index.slots();
    const std::size_t start_slot = index.slot(start.get()).value_or(outside);
    const auto node_of = [&](std::size_t s) {
        return s == outside ? start.get() : index.node_at(s);
    };
    const auto handle_of = [&](std::size_t s) -> const ref<node>& {
        if (s == outside) return start;
        const adjacency::edge_end& end = index.end_of(s);
        const edge& e = edge_list[end.edge];
        return end.is_b ? e.b : e.a;
    };

    const auto is_goal = [&](std::size_t s) { return node_of(s) == goal.get(); };
    const auto neighbours = [&](std::size_t s, std::vector<std::size_t>& out) {
        if (s == outside) return;
        for (const adjacency::adjacent& next : index.of_slot(s))
            if (edge_list[next.edge].usable_by(reqs)) out.push_back(next.across);
    };
    const vecco<double, 3> goal_p = goal->p;
    const auto estimate = [&](std::size_t s) { return (node_of(s)->p - goal_p).length(); };
    const auto step_cost = [&](std::size_t from, std::size_t to) {
        // The first joining edge in list order, usable or not.
        for (const adjacency::adjacent& next : index.of_slot(from))
            if (next.across == to) return double(edge_list[next.edge].steps.size());
        log_line('*', "gateway g cost fn error: internal error, couldn't find edge nodes");
        return 0.0;
    };
    thread_local route_memory memory;
    memory.index.reset(outside + 1);
    astar::build_path(start_slot, is_goal, neighbours, estimate, step_cost, memory.index,
                      memory.work, memory.slots);
    route.reserve(memory.slots.size());
    for (std::size_t s : memory.slots) route.push_back(handle_of(s));
}

}  // namespace gateway
