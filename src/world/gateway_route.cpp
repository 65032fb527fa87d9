// Routing across the gateway graph: the A* search over node handles, a step costing the
// tile count of the first edge in list order that joins the two nodes (a border link costs
// 0) and the estimate the straight distance of the area-local positions. An adjacency index
// made per call keeps the edge-list order of the neighbours and of the cost lookup, so a
// search no longer walks the whole edge list for every node it expands.
#include <unordered_map>

#include "util/log.h"
#include "world/astar.h"
#include "world/gateway.h"

namespace gateway {

namespace {

struct adjacent {
    node* other;
    const edge* by;
};

using adjacency = std::unordered_map<const node*, std::vector<adjacent>>;

adjacency index_edges(const std::vector<edge>& edges) {
    adjacency index;
    for (const edge& e : edges) {
        index[e.a.get()].push_back({e.b.get(), &e});
        // An edge from a node to itself is listed once, as a walk of the edge list meets it.
        if (e.b.get() != e.a.get()) index[e.b.get()].push_back({e.a.get(), &e});
    }
    return index;
}

}  // namespace

void map::build_path(const ref<node>& start, const ref<node>& goal,
                     const std::set<std::string>& reqs, std::vector<ref<node>>& route) const {
    route.clear();
    if (!start || !goal) return;
    const adjacency index = index_edges(edges);
    // The index holds plain pointers; the search hands out the handles that own them.
    std::unordered_map<const node*, ref<node>> handle_of;
    for (const ref<node>& n : nodes) handle_of.emplace(n.get(), n);
    for (const edge& e : edges) {
        handle_of.emplace(e.a.get(), e.a);
        handle_of.emplace(e.b.get(), e.b);
    }
    handle_of.emplace(start.get(), start);
    handle_of.emplace(goal.get(), goal);

    const auto is_goal = [&](const ref<node>& n) { return n.get() == goal.get(); };
    const auto neighbours = [&](const ref<node>& c, std::vector<ref<node>>& out) {
        const auto found = index.find(c.get());
        if (found == index.end()) return;
        for (const adjacent& next : found->second)
            if (next.by->usable_by(reqs)) out.push_back(handle_of.at(next.other));
    };
    const auto estimate = [&](const ref<node>& n) { return (n->p - goal->p).length(); };
    const auto step_cost = [&](const ref<node>& c, const ref<node>& n) {
        // The first joining edge in list order, usable or not, as find_edge would give.
        const auto found = index.find(c.get());
        if (found != index.end())
            for (const adjacent& next : found->second)
                if (next.other == n.get()) return double(next.by->steps.size());
        log_line('*', "gateway g cost fn error: internal error, couldn't find edge nodes");
        return 0.0;
    };
    astar::build_path(start, is_goal, neighbours, estimate, step_cost, route);
}

}  // namespace gateway
