// An area's tile walk nodes and their steps, kept for the length of one gateway merge so that
// its many searches ask the area about each step once instead of once a search. The nodes
// and steps are those of the in-area path search (areapath::build_path): a node is a tile
// centre at a floor's altitude, numbered as first met, and its steps come in the order that
// search tries them. A step onto a tile without barriers does not depend on the names a
// walker holds, so its answer is kept; a step onto a tile with barriers is asked each time,
// and can be recorded, so that a caller can tell whether other names would be answered
// alike. The area must not change while the graph is used. A graph is used by one thread at
// a time; it only reads the area, so graphs of one area may search on threads of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "util/vecco.h"
#include "world/astar.h"
#include "world/astar_slot_index.h"

class area;

namespace areapath {

class walk_graph {
  public:
    using position = vecco<double, 3>;
    using names = std::set<std::string>;

    // One question put to a tile with barriers: the position asked about, and the answer.
    struct ask {
        position asked;
        position answer;
        bool ok;
    };
    using asks = std::vector<ask>;

    explicit walk_graph(const area& walked);

    // The node a search from or to p uses: p's tile centre moved to the floor that a walker
    // holding reqs finds nearest. The goal's form does not add a node, none when unmet.
    // Questions to tiles with barriers are added to seen when it is given.
    std::uint32_t start_node(const position& p, const names& reqs, asks* seen);
    std::optional<std::uint32_t> goal_node(const position& p, const names& reqs, asks* seen);

    // The nodes one step from n for a walker holding reqs, appended in the search's order.
    void steps(std::uint32_t n, const names& reqs, std::vector<std::uint32_t>& out, asks* seen);

    // Every node that a walker holding reqs reaches from start, start first. The list and
    // the marks of reached() are kept until the next flood.
    const std::vector<std::uint32_t>& flood(std::uint32_t start, const names& reqs, asks* seen);
    bool reached(std::uint32_t n) const { return n < met.size() && met[n].flood == flood_mark; }
    // path receives the positions of the last flood's walk of fewest steps to n, which it
    // reached, its start first (among equal walks the one the flood met first).
    void flooded_walk(std::uint32_t n, std::vector<position>& path) const;

    // Whether every question of seen gets the same answer for a walker holding reqs.
    bool answers_alike(const asks& seen, const names& reqs) const;

    const position& at(std::uint32_t n) const { return positions[n]; }
    std::size_t size() const { return positions.size(); }

    // path receives the positions of the in-area search's path from start to goal for a
    // walker holding reqs, or stays empty; expanded grows by the nodes the search expanded.
    // False when the search met a node no flood had (an internal error): it is passed over.
    bool search(std::uint32_t start, std::uint32_t goal, const names& reqs,
                std::vector<position>& path, std::size_t& expanded);

  private:
    // The cached answer of a step: a node number, or one of these.
    static constexpr std::int32_t unknown = -1, blocked = -2, ask_each_time = -3;

    // Each node's members are kept in arrays of their own, so that a flood reads only the
    // steps of the nodes it passes.
    struct steps_of {
        std::int32_t to[4];
    };
    struct flood_mark_of {
        std::uint32_t flood;      // the flood that reached the node
        std::uint32_t came_from;  // the node that flood came from
    };

    std::size_t tile_of(const position& p) const;
    bool has_barriers(const position& p) const;
    std::optional<std::uint32_t> find(const position& p) const;
    std::uint32_t add(const position& p);
    // The area's answer for p (moved to its floor), recorded in seen for a tile with barriers.
    bool check(position& p, const names& reqs, asks* seen) const;

    const area& a;
    int width, height;
    std::vector<std::int32_t> tile_heads;  // the newest node of each tile, then of outside
    std::vector<bool> barrier_tiles;
    std::vector<position> positions;
    std::vector<std::int32_t> next_on_tile;  // the node met before it on its tile, -1 for none
    std::vector<steps_of> kept_steps;
    std::vector<double> step_costs;  // what stepping onto the node costs

    std::vector<std::uint32_t> flooded;
    std::vector<flood_mark_of> met;
    std::uint32_t flood_mark = 0;
    std::vector<std::uint32_t> next_steps;

    astar::slot_index index;
    astar::workspace<std::uint32_t> work;
    std::vector<std::uint32_t> found;
};

}  // namespace areapath
