// The one best-first search every path of the world model goes through: a template over a
// node type and four function objects (end test, neighbours, heuristic, step cost) that
// knows nothing of areas or gateways. No state survives a call, so that the gateway walks'
// workers search on threads of their own beside the main thread's searches.
// Records live in one vector, the open set in one heap and the met nodes in one index, and
// no leak-tracer lock is taken per node, nor per search: the tracer hears of a search's
// records and ordering through atomics at its start and at its end (traced_search). A caller
// that searches often hands in a workspace and an index it keeps, so that a search reuses
// their memory: fresh pages cost more here than the search itself.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "util/tracer.h"
#include "world/astar_open_set.h"

namespace astar {

// One node placed in the open set; parent is an index into the search's records, -1 for
// the start record. Its f lives only in the open set's key, which keeps records small: a
// large search writes hundreds of thousands of them.
template <class Node>
struct search_node {
    std::ptrdiff_t parent;
    Node node;
    double g;
};

// The end test that a node is the goal: exact equality.
template <class Node>
struct end_point_fn {
    TRACER_STRUCT(astar_end_point_fn);
    Node goal;

    explicit end_point_fn(const Node& goal_node) : goal(goal_node) {}
    bool operator()(const Node& n) const { return n == goal; }
};

// What the search knows of a node it has met: its one open record, or its closed mark.
struct node_state {
    std::size_t record;
    bool closed;
};

// The index of met nodes for any node type that orders with <. A search over a grid hands
// build_path an index of its own that finds a node without comparing keys (an index
// answers `state(node, fresh)`: the node's state, made with fresh set when it was unmet;
// the reference stays valid until the next call).
template <class Node>
class ordered_index {
  public:
    node_state& state(const Node& n, bool& fresh) {
        const auto [entry, added] = met.try_emplace(n, node_state{0, false});
        fresh = added;
        return entry->second;
    }

  private:
    std::map<Node, node_state> met;
};

// The leak tracer's counts of the searches, changed at a search's start and at its end instead
// of per record, and in atomics of their own (tracer_tally) instead of under the tracer's lock,
// which would cost more than a small search: the open set's ordering is one live
// "astar_search_node_compare_fn" while a search runs. The records, held in the workspace's
// vector and all ended with the search, are not counted one by one; their name
// "astar_search_node" is registered with nothing added. Between searches, where scripts and
// reports read the tracer on the main thread, both counts are back where they were, as
// counting every record would leave them.
inline tracer_tally searches_ordering("astar_search_node_compare_fn");
inline tracer_tally search_records("astar_search_node");

class traced_search {
  public:
    traced_search() { searches_ordering.add(1); }
    ~traced_search() {
        search_records.add(0);
        searches_ordering.add(-1);
    }
    traced_search(const traced_search&) = delete;
    traced_search& operator=(const traced_search&) = delete;
};

// The vectors of one search, kept by a caller between searches for their capacity only.
template <class Node>
struct workspace {
    std::vector<search_node<Node>> records;
    // Keyed on (f, record index): records are appended in insertion order, so among equal f
    // the earlier inserted record comes first, the order of a multiset that inserts after
    // equals. The key is unique, so the expansion order is fully determined.
    open_set open;
    std::vector<Node> successors;
};

// path receives the nodes from start to the first node the end test accepts, both included,
// or stays empty when no reachable node passes it. Among open records of equal f the one
// inserted first is expanded first; a successor reached again with an equal or smaller g
// replaces its open record, a larger g leaves it; expanded nodes are never reopened. There
// is no bound: the search ends at the goal or when every reachable node was expanded.
template <class Node, class End, class Nbr, class H, class G, class Index>
void build_path(const Node& start, const End& end, const Nbr& neighbours, const H& h, const G& g,
                Index& index, workspace<Node>& work, std::vector<Node>& path) {
    const traced_search counted;
    path.clear();
    auto& records = work.records;
    auto& open = work.open;
    auto& successors = work.successors;
    records.clear();
    open.clear();

    // The record's open entry is new, or the one of the record it replaces.
    const auto add_record = [&](std::ptrdiff_t parent, const Node& n, double next_g,
                                const std::size_t* replaces) {
        const double hn = h(n);
        const std::size_t at = records.size();
        records.push_back(search_node<Node>{parent, n, next_g});
        const open_set::key k = open_set::make_key(next_g + hn, at);
        if (replaces)
            open.replace(*replaces, k);
        else
            open.push(k);
        return at;
    };

    bool fresh = false;
    index.state(start, fresh).record = add_record(-1, start, 0, nullptr);

    std::ptrdiff_t found = -1;
    while (!open.empty()) {
        const std::size_t current = open_set::record_of(open.pop());
        // Copied: records may grow and move below.
        const Node node = records[current].node;
        const double current_g = records[current].g;
        index.state(node, fresh).closed = true;
        if (end(node)) {
            found = std::ptrdiff_t(current);
            break;
        }
        successors.clear();
        neighbours(node, successors);
        for (const Node& s : successors) {
            node_state& met = index.state(s, fresh);
            if (!fresh && met.closed) continue;
            const double next_g = current_g + g(node, s);
            if (!fresh && next_g > records[met.record].g) continue;
            // add_record leaves the index alone, so met still refers to this node's state.
            met.record =
                add_record(std::ptrdiff_t(current), s, next_g, fresh ? nullptr : &met.record);
        }
    }
    for (std::ptrdiff_t r = found; r >= 0; r = records[std::size_t(r)].parent)
        path.push_back(records[std::size_t(r)].node);
    std::reverse(path.begin(), path.end());
}

template <class Node, class End, class Nbr, class H, class G>
void build_path(const Node& start, const End& end, const Nbr& neighbours, const H& h, const G& g,
                std::vector<Node>& path) {
    ordered_index<Node> index;
    workspace<Node> work;
    build_path(start, end, neighbours, h, g, index, work, path);
}

}  // namespace astar
