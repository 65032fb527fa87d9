// The one best-first search every path of the world model goes through: a template over a
// node type and four function objects (end test, neighbours, heuristic, step cost) that
// knows nothing of areas or gateways. Nothing survives a call. Main thread only.
// Records live in one vector per call and no leak-tracer lock is taken per node, so a
// search costs a handful of allocations however many nodes it expands.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "util/tracer.h"

namespace astar {

// One node placed in the open set; parent is an index into the search's records, -1 for
// the start record.
template <class Node>
struct search_node {
    std::ptrdiff_t parent;
    Node node;
    double f;
    double g;
    double h;
};

// The end test that a node is the goal: exact equality.
template <class Node>
struct end_point_fn {
    TRACER_STRUCT(astar_end_point_fn);
    Node goal;

    explicit end_point_fn(const Node& goal_node) : goal(goal_node) {}
    bool operator()(const Node& n) const { return n == goal; }
};

// path receives the nodes from start to the first node the end test accepts, both included,
// or stays empty when no reachable node passes it. Among open records of equal f the one
// inserted first is expanded first; a successor reached again with an equal or smaller g
// replaces its open record, a larger g leaves it; expanded nodes are never reopened. There
// is no bound: the search ends at the goal or when every reachable node was expanded.
template <class Node, class End, class Nbr, class H, class G>
void build_path(const Node& start, const End& end, const Nbr& neighbours, const H& h, const G& g,
                std::vector<Node>& path) {
    path.clear();
    std::vector<search_node<Node>> records;
    // Keyed by (f, record index): records are appended in insertion order, so among equal f
    // the earlier inserted record comes first, as in a multiset that inserts after equals.
    std::set<std::pair<double, std::size_t>> open;
    // Every node met, with its one open record or its closed mark: one lookup per successor
    // finds what a walk of the open set and a look in the closed set would find.
    struct node_state {
        std::size_t record;
        bool closed;
    };
    std::map<Node, node_state> met;
    std::vector<Node> successors;

    const double h0 = h(start);
    records.push_back(search_node<Node>{-1, start, h0, 0, h0});
    open.emplace(h0, 0);
    met.emplace(start, node_state{0, false});

    std::ptrdiff_t found = -1;
    while (!open.empty()) {
        const std::size_t current = open.begin()->second;
        open.erase(open.begin());
        // Copied: records may grow and move below.
        const Node node = records[current].node;
        const double current_g = records[current].g;
        met.find(node)->second.closed = true;
        if (end(node)) {
            found = std::ptrdiff_t(current);
            break;
        }
        successors.clear();
        neighbours(node, successors);
        for (const Node& s : successors) {
            const auto [entry, fresh] = met.try_emplace(s, node_state{0, false});
            if (!fresh && entry->second.closed) continue;
            const double next_g = current_g + g(node, s);
            if (!fresh) {
                const search_node<Node>& old = records[entry->second.record];
                if (next_g > old.g) continue;
                open.erase({old.f, entry->second.record});
            }
            const double hs = h(s);
            const std::size_t index = records.size();
            records.push_back(
                search_node<Node>{std::ptrdiff_t(current), s, next_g + hs, next_g, hs});
            open.emplace(next_g + hs, index);
            entry->second.record = index;
        }
    }
    for (std::ptrdiff_t r = found; r >= 0; r = records[std::size_t(r)].parent)
        path.push_back(records[std::size_t(r)].node);
    std::reverse(path.begin(), path.end());
}

}  // namespace astar
