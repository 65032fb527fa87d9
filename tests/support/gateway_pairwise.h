// The gateway merge as it was first written, kept as the reference the merge is compared
// with: one in-area search per pair of nodes and set of barrier names, the widest set first
// to rule a pair out. Its log lines are written as the merge writes them. Shared by the
// gateway tests and the benchmark that times the merge beside it.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "world/area.h"
#include "world/areapath.h"
#include "world/powerset.h"

namespace gateway_pairwise {

using node_list = std::vector<ref<gateway::node>>;
using position = vecco<double, 3>;

inline node_list scan(area& a) {
    node_list nodes;
    for (int side : {north, east, south, west}) a.scan_side_gateways(side, nodes);
    a.scan_places(nodes);
    return nodes;
}

inline std::vector<std::set<std::string>> name_subsets(area& a) {
    std::set<std::string> names;
    a.block_surface->get_all_reqs(names);
    if (names.size() > 12) names.erase(std::next(names.begin(), 12), names.end());
    const std::set<std::set<std::string>> all = powerset(names);
    std::vector<std::set<std::string>> subsets(all.begin(), all.end());
    std::stable_sort(subsets.begin(), subsets.end(), set_size_comparator<std::string>());
    return subsets;
}

// The edges of every joined pair, in pair order, and the merged-path lines of all of them.
inline void pairwise_edges(area& a, const node_list& nodes, std::vector<gateway::edge>& edges,
                           std::string& log) {
    const std::vector<std::set<std::string>> subsets = name_subsets(a);
    std::vector<position> path;
    std::ostringstream lines;
    const auto label = [](const gateway::node& n) {
        std::ostringstream text;
        text << n.name << " (" << n.p[0] << "," << n.p[1] << "," << n.p[2] << ")";
        return text.str();
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (subsets.size() > 1) {
                areapath::build_path(&a, nodes[i]->p, nodes[j]->p, path, 0, subsets.back());
                if (path.empty()) continue;
            }
            for (const std::set<std::string>& reqs : subsets) {
                areapath::build_path(&a, nodes[i]->p, nodes[j]->p, path, 0, reqs);
                if (path.empty()) continue;
                lines << "- merged path " << label(*nodes[i]) << " to " << label(*nodes[j])
                      << " in " << path.size() << " steps\n";
                edges.emplace_back();
                edges.back().init(nodes[i], nodes[j], path, reqs);
                break;
            }
        }
    log = lines.str();
}

// The bytes of the gateway file of these nodes and edges.
inline std::string saved(const node_list& nodes, std::vector<gateway::edge> edges) {
    gateway::map m;
    m.replace(nodes, std::move(edges));
    std::ostringstream out;
    m.save(out);
    return out.str();
}

}  // namespace gateway_pairwise
