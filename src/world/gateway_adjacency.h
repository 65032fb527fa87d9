// The gateway map's adjacency index: for each node met in the edge list, the edges that touch
// it in edge-list order, so a route search finds a node's neighbours and the cost of a step
// without walking every edge. Nodes are numbered by slot, in the order the edge list meets
// them, so a search can keep its state in arrays. It names edges by position (so a copied or
// moved map's index stays right) and nodes by address, and owns neither: the map that holds
// it drops it whenever its edge list changes. Main thread only.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace gateway {

class node;
class edge;

class adjacency {
  public:
    // One edge touching a node: its position in the edge list, whether the node across it
    // is the edge's b end (else its a end), and that node's slot.
    struct adjacent {
        std::size_t edge;
        bool across_is_b;
        std::size_t across;
    };

    // Where a node stands in the edge list: an edge and whether the node is its b end.
    struct edge_end {
        std::size_t edge;
        bool is_b;
    };

    explicit adjacency(const std::vector<edge>& edges);

    std::size_t slots() const { return nodes.size(); }
    // The slot of n; none for a node no edge touches.
    std::optional<std::size_t> slot(const node* n) const;
    const node* node_at(std::size_t s) const { return nodes[s]; }
    // The first edge end that holds slot s's node, where its handle is found.
    const edge_end& end_of(std::size_t s) const { return ends[s]; }

    // The edges touching a node in edge-list order; none for a node no edge touches. An
    // edge from a node to itself is listed once, as a walk of the edge list meets it.
    std::span<const adjacent> of(const node* n) const;
    std::span<const adjacent> of_slot(std::size_t s) const;

  private:
    std::unordered_map<const node*, std::size_t> slot_of;
    std::vector<const node*> nodes;
    std::vector<edge_end> ends;
    // Node slot s owns links[first[s]] up to links[first[s + 1]].
    std::vector<std::size_t> first;
    std::vector<adjacent> links;
};

}  // namespace gateway
