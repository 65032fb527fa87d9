// The walks joining an area's gateway nodes: for every pair of nodes (i, j), i < j, the
// in-area path search's walk from i to j with the first set of barrier names (in the order
// given) under which a walk exists. The search is run once for each pair that a walk joins;
// whether one does, and under which names, is answered by one flood of the walk graph from
// each node for all later nodes at once, and a set of names that every barrier met answers
// as a set already flooded did is not flooded again. Main thread only.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "util/ref.h"
#include "world/gateway.h"

class area;

namespace gateway {

// What one area's walks may cost, so that its save stays within a second whatever it holds.
struct walk_bounds {
    // Tile nodes the searches may expand in all: once the next search could pass them, a
    // pair's walk is the fewest steps its flood found instead of the search's.
    std::size_t searched = 1'000'000;
    // Tile steps of the floods, the answers and the walks kept, in all: past them the later
    // pairs get no walk.
    std::size_t work = 4'000'000;
};

// Appends one edge per joined pair to edges, in pair order, logging each as "merged path";
// subsets are the name sets to try, in order. When subsets holds more than one set, a pair
// that the last set cannot join gets no edge without the others being tried.
void join_area_nodes(area& walked, const std::vector<ref<node>>& nodes,
                     const std::vector<std::set<std::string>>& subsets, std::vector<edge>& edges,
                     const walk_bounds& bounds = walk_bounds());

}  // namespace gateway
