// The gateway map's adjacency index: for each node met in the edge list, the edges that touch
// it in edge-list order, so a route search finds a node's neighbours and the cost of a step
// without walking every edge. It names edges by position (so a copied or moved map's index
// stays right) and nodes by address, and owns neither: the map that holds it drops it
// whenever its edge list changes. Main thread only.
#pragma once

#include <cstddef>
#include <span>
#include <unordered_map>
#include <vector>

namespace gateway {

class node;
class edge;

class adjacency {
  public:
    // One edge touching a node: its position in the edge list and whether the node across
    // it is the edge's b end (else its a end).
    struct adjacent {
        std::size_t edge;
        bool across_is_b;
    };

    explicit adjacency(const std::vector<edge>& edges);

    // The edges touching n in edge-list order; none for a node no edge touches. An edge from
    // a node to itself is listed once, as a walk of the edge list meets it.
    std::span<const adjacent> of(const node* n) const;

  private:
    std::unordered_map<const node*, std::size_t> slot_of;
    // Node slot s owns links[first[s]] up to links[first[s + 1]].
    std::vector<std::size_t> first;
    std::vector<adjacent> links;
};

}  // namespace gateway
