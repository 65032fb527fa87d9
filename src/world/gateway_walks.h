// The walks joining an area's gateway nodes: for every pair of nodes (i, j), i < j, the
// in-area path search's walk from i to j with the first set of barrier names (in the order
// given) under which a walk exists. The search is run once for each pair that a walk joins;
// whether one does, and under which names, is answered by one flood of the walk graph from
// each node for all later nodes at once, and a set of names that every barrier met answers
// as a set already flooded did is not flooded again.
// Threads: the start nodes are shared out among worker threads, each with a walk graph of its
// own that only reads the area; the walks are gathered in pair order, so the result does not
// depend on the threads. The workers write no report and touch no script; the caller's
// thread logs. The area must not change until the call returns.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "util/loose_file_limit.h"
#include "util/ref.h"
#include "world/gateway.h"

class area;

namespace gateway {

// What one area's walks may hold and cost. Past either bound no walk is kept at all: the
// caller refuses the save, so the area never gets other walks than the search's.
struct walk_limits {
    // Each step takes 24 bytes of the gateway file, which is read only up to the file
    // reader's size: walks of more steps could never be read back.
    std::size_t steps = max_loose_file_bytes / 24;
    // Tile nodes the searches may expand in all, so that no area's save runs away.
    std::size_t expanded = 2'000'000'000;
};

// How the walks came out: all found, or refused at a bound (the edges are then untouched).
struct walk_result {
    bool complete = false;
    bool over_steps = false;     // the walks hold more steps than limits.steps
    bool over_expanded = false;  // the searches expanded more than limits.expanded
    bool failed = false;         // a worker ran out of memory
    std::size_t walks = 0;
    std::size_t steps = 0;
    std::size_t expanded = 0;
    std::size_t threads = 0;
};

// Appends one edge per joined pair to edges, in pair order, and logs the first of them as
// "merged path" lines (then one line with the count of the rest); subsets are the name sets
// to try, in order. When subsets holds more than one set, a pair that the last set cannot
// join gets no edge without the others being tried. threads 0 uses every core.
walk_result join_area_nodes(const area& walked, const std::vector<ref<node>>& nodes,
                            const std::vector<std::set<std::string>>& subsets,
                            std::vector<edge>& edges, const walk_limits& limits = walk_limits(),
                            unsigned threads = 0);

// The "merged path" lines a merge writes before it only counts the rest.
constexpr std::size_t merged_path_lines_shown = 20;

}  // namespace gateway
