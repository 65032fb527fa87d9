// Routing across the gateway graph: the A* search over node handles, a step costing the
// tile count of the first edge in list order that joins the two nodes (a border link costs
// 0) and the estimate the straight distance of the area-local positions. The map keeps its
// adjacency index from one search to the next, so a search neither walks the whole edge list
// for every node it expands nor builds the index again while the edges stay as they are.
#include "util/log.h"
#include "world/astar.h"
#include "world/gateway.h"

namespace gateway {

const adjacency& map::routes() const {
    if (!route_index) route_index.emplace(edge_list);
    return *route_index;
}

void map::build_path(const ref<node>& start, const ref<node>& goal,
                     const std::set<std::string>& reqs, std::vector<ref<node>>& route) const {
    route.clear();
    if (!start || !goal) return;
    const adjacency& index = routes();
    const auto across = [&](const adjacency::adjacent& next) -> const ref<node>& {
        const edge& by = edge_list[next.edge];
        return next.across_is_b ? by.b : by.a;
    };

    const auto is_goal = [&](const ref<node>& n) { return n.get() == goal.get(); };
    const auto neighbours = [&](const ref<node>& c, std::vector<ref<node>>& out) {
        for (const adjacency::adjacent& next : index.of(c.get()))
            if (edge_list[next.edge].usable_by(reqs)) out.push_back(across(next));
    };
    const auto estimate = [&](const ref<node>& n) { return (n->p - goal->p).length(); };
    const auto step_cost = [&](const ref<node>& c, const ref<node>& n) {
        // The first joining edge in list order, usable or not.
        if (const edge* by = find_edge(c, n)) return double(by->steps.size());
        log_line('*', "gateway g cost fn error: internal error, couldn't find edge nodes");
        return 0.0;
    };
    astar::build_path(start, is_goal, neighbours, estimate, step_cost, route);
}

}  // namespace gateway
