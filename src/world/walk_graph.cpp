// The graph is grown as searches meet it: a node's step answers are filled in the first time
// the node is expanded, and only answers that no name can change are kept.
#include "world/walk_graph.h"

#include <algorithm>
#include <cmath>

#include "terrain/blocksurf.h"
#include "world/area.h"
#include "world/areapath_steps.h"

namespace areapath {

walk_graph::walk_graph(const area& walked)
    : a(walked), width(std::max(walked.size[0], 0)), height(std::max(walked.size[1], 0)) {
    const std::size_t tiles = std::size_t(width) * std::size_t(height);
    tile_heads.assign(tiles + 1, -1);
    barrier_tiles.assign(tiles, false);
    const blocksurf* surface = a.block_surface.get();
    if (!surface || surface->width <= 0 || surface->height <= 0) return;
    // The surface answers for a tile beyond its size with its nearest cell, as it is asked.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const blocksurf::block* cell = surface->find_cell(std::min(x, surface->width - 1),
                                                              std::min(y, surface->height - 1));
            barrier_tiles[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                cell && !cell->barriers.empty();
        }
}

std::size_t walk_graph::tile_of(const position& p) const {
    // Compared before any cast: NaN and huge coordinates count as outside.
    if (!(p[0] >= 0 && p[0] < width && p[1] >= 0 && p[1] < height)) return tile_heads.size() - 1;
    return std::size_t(p[1]) * std::size_t(width) + std::size_t(p[0]);
}

bool walk_graph::has_barriers(const position& p) const {
    const std::size_t t = tile_of(p);
    return t < barrier_tiles.size() && barrier_tiles[t];
}

std::optional<std::uint32_t> walk_graph::find(const position& p) const {
    for (std::int32_t n = tile_heads[tile_of(p)]; n >= 0; n = next_on_tile[std::size_t(n)]) {
        const position& q = positions[std::size_t(n)];
        // Exact comparison, as the search's index compares its nodes.
        if (q[2] == p[2] && q[0] == p[0] && q[1] == p[1]) return std::uint32_t(n);
    }
    return std::nullopt;
}

std::uint32_t walk_graph::add(const position& p) {
    std::int32_t& head = tile_heads[tile_of(p)];
    // Only a node stepped onto has its cost asked, and such a node lies on the area's tiles.
    const bool inside = tile_of(p) < barrier_tiles.size();
    positions.push_back(p);
    next_on_tile.push_back(head);
    kept_steps.push_back(steps_of{{unknown, unknown, unknown, unknown}});
    step_costs.push_back(inside ? a.get_top_terrain_step_factor(int(p[0]), int(p[1])) : 1.0);
    head = std::int32_t(positions.size() - 1);
    return std::uint32_t(head);
}

bool walk_graph::check(position& p, const names& reqs, asks* seen) const {
    const position asked = p;
    const bool ok = a.check_path_step(p, reqs);
    if (seen && has_barriers(asked)) seen->push_back(ask{asked, p, ok});
    return ok;
}

std::uint32_t walk_graph::start_node(const position& p, const names& reqs, asks* seen) {
    position s = floor_area_pos(p);
    // Only the altitude is wanted: an unwalkable start is still searched from.
    check(s, reqs, seen);
    const std::optional<std::uint32_t> known = find(s);
    return known ? *known : add(s);
}

std::optional<std::uint32_t> walk_graph::goal_node(const position& p, const names& reqs,
                                                   asks* seen) {
    position e = floor_area_pos(p);
    check(e, reqs, seen);
    return find(e);
}

void walk_graph::steps(std::uint32_t n, const names& reqs, std::vector<std::uint32_t>& out,
                       asks* seen) {
    for (int d = 0; d < 4; ++d) {
        const std::int32_t kept = kept_steps[n].to[d];
        if (kept >= 0) {
            out.push_back(std::uint32_t(kept));
            continue;
        }
        if (kept == blocked) continue;
        // The candidate comes in at the altitude of the node it leaves, as in the search.
        const position& from = positions[n];
        position c(from[0] + step_offsets[d][0], from[1] + step_offsets[d][1], from[2]);
        const bool keep = !has_barriers(c);
        const bool ok = check(c, reqs, seen);
        std::int32_t answer = blocked;
        if (ok) {
            const std::optional<std::uint32_t> known = find(c);
            answer = std::int32_t(known ? *known : add(c));
            out.push_back(std::uint32_t(answer));
        }
        kept_steps[n].to[d] = keep ? answer : ask_each_time;
    }
}

bool walk_graph::answers_alike(const asks& seen, const names& reqs) const {
    for (const ask& q : seen) {
        position p = q.asked;
        const bool ok = a.check_path_step(p, reqs);
        if (ok != q.ok || !(p[0] == q.answer[0] && p[1] == q.answer[1] && p[2] == q.answer[2]))
            return false;
    }
    return true;
}

const std::vector<std::uint32_t>& walk_graph::flood(std::uint32_t start, const names& reqs,
                                                    asks* seen) {
    if (++flood_mark == 0) {
        for (flood_mark_of& m : met) m.flood = 0;
        flood_mark = 1;
    }
    flooded.clear();
    const auto reach = [&](std::uint32_t n, std::uint32_t from) {
        if (n >= met.size()) met.resize(positions.size(), flood_mark_of{0, 0});
        if (met[n].flood == flood_mark) return;
        met[n] = flood_mark_of{flood_mark, from};
        flooded.push_back(n);
    };
    reach(start, start);
    for (std::size_t next = 0; next < flooded.size(); ++next) {
        const std::uint32_t from = flooded[next];
        next_steps.clear();
        steps(from, reqs, next_steps, seen);
        for (std::uint32_t s : next_steps) reach(s, from);
    }
    return flooded;
}

void walk_graph::flooded_walk(std::uint32_t n, std::vector<position>& path) const {
    std::size_t length = 1;
    for (std::uint32_t k = n; met[k].came_from != k; k = met[k].came_from) ++length;
    path.resize(length);
    for (std::size_t at = length; at-- > 0; n = met[n].came_from) path[at] = positions[n];
}

bool walk_graph::search(std::uint32_t start, std::uint32_t goal, const names& reqs,
                        std::vector<position>& path, std::size_t& expanded) {
    path.clear();
    // The nodes a search meets are those a flood from its start met before it.
    const std::size_t known = positions.size();
    index.reset(known);
    const position goal_p = positions[goal];
    bool sound = true;
    const auto neighbours = [&](std::uint32_t n, std::vector<std::uint32_t>& out) {
        ++expanded;
        steps(n, reqs, out, nullptr);
        const auto unmet =
            std::remove_if(out.begin(), out.end(), [&](std::uint32_t s) { return s >= known; });
        sound = sound && unmet == out.end();
        out.erase(unmet, out.end());
    };
    const auto estimate = [&](std::uint32_t n) {
        return std::sqrt(squared_distance(positions[n], goal_p));
    };
    const auto step_cost = [&](std::uint32_t, std::uint32_t to) { return step_costs[to]; };
    astar::build_path(start, astar::end_point_fn<std::uint32_t>(goal), neighbours, estimate,
                      step_cost, index, work, found);
    path.reserve(found.size());
    for (std::uint32_t n : found) path.push_back(positions[n]);
    return sound;
}

}  // namespace areapath
