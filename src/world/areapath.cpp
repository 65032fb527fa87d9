// The in-area instance of the A* search over tile positions.
#include "world/areapath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "world/area.h"
#include "world/areapath_steps.h"
#include "world/astar.h"

namespace areapath {

namespace {

using position = vecco<double, 3>;

// The met nodes of one search, found through their tile: one chain head per tile of the
// area and one more for nodes outside it (a script's start may lie anywhere). A chain holds
// the floors met on that tile, which differ only in altitude, so a lookup is an array read
// and, on a bridge, a step or two along the chain. Each head carries the number of the
// search that wrote it, so a new search forgets every node by counting one up instead of
// clearing heads for the whole area: a short path in a large area costs what it walks.
class tile_index {
  public:
    // Forgets every node, keeping the memory, for a search in an area of this size.
    void reset(const vecco<int, 2>& area_size) {
        width = std::max(area_size[0], 0);
        height = std::max(area_size[1], 0);
        const std::size_t tiles = std::size_t(width) * std::size_t(height) + 1;
        entries.clear();
        if (++search == 0 || heads.size() != tiles) {
            // A new size, or the count came round: no stamp left may match a later search.
            heads.assign(tiles, head{-1, 0});
            search = 1;
        }
    }

    astar::node_state& state(const position& n, bool& fresh) {
        head& h = heads[tile_of(n)];
        if (h.search != search) h = head{-1, search};
        for (int32_t e = h.first; e >= 0; e = entries[std::size_t(e)].next) {
            entry& found = entries[std::size_t(e)];
            // Exact comparison, as the ordered index compares keys.
            if (found.node[2] == n[2] && found.node[0] == n[0] && found.node[1] == n[1]) {
                fresh = false;
                return found.met;
            }
        }
        fresh = true;
        entries.push_back(entry{n, h.first, astar::node_state{0, false}});
        h.first = int32_t(entries.size() - 1);
        return entries.back().met;
    }

  private:
    struct head {
        int32_t first;    // the newest entry met on the tile, -1 for none
        uint32_t search;  // the search that wrote `first`
    };
    struct entry {
        position node;
        int32_t next;
        astar::node_state met;
    };

    std::size_t tile_of(const position& n) const {
        // Compared before any cast: NaN and huge coordinates land in the outside chain.
        if (!(n[0] >= 0 && n[0] < width && n[1] >= 0 && n[1] < height)) return heads.size() - 1;
        return std::size_t(n[1]) * std::size_t(width) + std::size_t(n[0]);
    }

    int width = 0, height = 0;
    uint32_t search = 0;
    std::vector<head> heads;
    std::vector<entry> entries;
};

struct get_neighbours_fn {
    const area* a;
    const std::set<std::string>* reqs;

    void operator()(const position& n, std::vector<position>& out) const {
        for (const auto& offset : step_offsets) {
            // The candidate comes in at the altitude of the node it leaves, so the block
            // surface answers with the floor nearest to the one walked on.
            position c(n[0] + offset[0], n[1] + offset[1], n[2]);
            if (a->check_path_step(c, *reqs)) out.push_back(c);
        }
    }
};

struct h_cost_fn {
    position goal;
    double operator()(const position& n) const { return std::sqrt(squared_distance(n, goal)); }
};

struct g_cost_fn {
    const area* a;
    // Nodes lie at tile centres of non-negative tiles, so truncation is exact here.
    double operator()(const position&, const position& t) const {
        return a->get_top_terrain_step_factor(int(t[0]), int(t[1]));
    }
};

struct end_steps_fn {
    position goal;
    // Squared in double: a script's step count cannot overflow here.
    double limit;
    bool operator()(const position& n) const { return squared_distance(n, goal) <= limit; }
};

// Kept between searches for their memory alone: the largest area searched so far bounds it.
struct search_memory {
    tile_index index;
    astar::workspace<position> work;
};

}  // namespace

void build_path(area* a, const position& start, const position& end, std::vector<position>& path,
                int steps, const std::set<std::string>& reqs) {
    path.clear();
    position s = floor_area_pos(start), e = floor_area_pos(end);
    if (steps == 0) {
        // Only the altitudes are wanted: an unwalkable start or goal tile is still searched.
        a->check_path_step(s, reqs);
        a->check_path_step(e, reqs);
    }
    const get_neighbours_fn neighbours{a, &reqs};
    const h_cost_fn h{e};
    const g_cost_fn g{a};
    thread_local search_memory memory;
    memory.index.reset(a->size);
    if (steps != 0) {
        const double count = steps;
        astar::build_path(s, end_steps_fn{e, count * count}, neighbours, h, g, memory.index,
                          memory.work, path);
    } else {
        astar::build_path(s, astar::end_point_fn<position>(e), neighbours, h, g, memory.index,
                          memory.work, path);
    }
}

}  // namespace areapath
