// The index is laid out flat (one offset per node, one run of links): built with one count
// and one fill pass over the edges, and read without a heap block per node.
#include "world/gateway_adjacency.h"

#include "world/gateway.h"

namespace gateway {

adjacency::adjacency(const std::vector<edge>& edges) {
    // Slots are numbered as nodes are first met; first[s + 1] counts slot s's links for now.
    const auto slot = [&](const node* n, std::size_t edge_at, bool is_b) {
        const auto [entry, added] = slot_of.try_emplace(n, slot_of.size());
        if (added) {
            nodes.push_back(n);
            ends.push_back({edge_at, is_b});
            first.push_back(0);
        }
        return entry->second;
    };
    first.push_back(0);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const edge& e = edges[i];
        ++first[slot(e.a.get(), i, false) + 1];
        if (e.b.get() != e.a.get()) ++first[slot(e.b.get(), i, true) + 1];
    }
    for (std::size_t s = 1; s < first.size(); ++s) first[s] += first[s - 1];
    links.resize(first.back());
    std::vector<std::size_t> filled(first.begin(), first.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const edge& e = edges[i];
        const std::size_t a = slot_of.at(e.a.get()), b = slot_of.at(e.b.get());
        links[filled[a]++] = {i, true, b};
        if (b != a) links[filled[b]++] = {i, false, a};
    }
}

std::optional<std::size_t> adjacency::slot(const node* n) const {
    const auto found = slot_of.find(n);
    if (found == slot_of.end()) return std::nullopt;
    return found->second;
}

std::span<const adjacency::adjacent> adjacency::of(const node* n) const {
    const std::optional<std::size_t> s = slot(n);
    return s ? of_slot(*s) : std::span<const adjacent>();
}

std::span<const adjacency::adjacent> adjacency::of_slot(std::size_t s) const {
    return std::span<const adjacent>(links).subspan(first[s], first[s + 1] - first[s]);
}

}  // namespace gateway
