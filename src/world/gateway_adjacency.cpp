// The index is laid out flat (one offset per node, one run of links): built with one count
// and one fill pass over the edges, and read without a heap block per node.
#include "world/gateway_adjacency.h"

#include "world/gateway.h"

namespace gateway {

adjacency::adjacency(const std::vector<edge>& edges) {
    // Slots are numbered as nodes are first met; first[s + 1] counts slot s's links for now.
    const auto slot = [&](const node* n) {
        const auto [entry, added] = slot_of.try_emplace(n, slot_of.size());
        if (added) first.push_back(0);
        return entry->second;
    };
    first.push_back(0);
    for (const edge& e : edges) {
        ++first[slot(e.a.get()) + 1];
        if (e.b.get() != e.a.get()) ++first[slot(e.b.get()) + 1];
    }
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    links.resize(first.back());
    std::vector<std::size_t> filled(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const edge& e = edges[i];
        links[filled[slot_of.at(e.a.get())]++] = {i, true};
        if (e.b.get() != e.a.get()) links[filled[slot_of.at(e.b.get())]++] = {i, false};
    }
}

std::span<const adjacency::adjacent> adjacency::of(const node* n) const {
    const auto found = slot_of.find(n);
    if (found == slot_of.end()) return {};
    const std::size_t s = found->second;
    return std::span<const adjacent>(links).subspan(first[s], first[s + 1] - first[s]);
}

}  // namespace gateway
