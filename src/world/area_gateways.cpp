// The area's share of the gateway graph, made again at every save: link nodes along its four
// horizontal sides and at its "link" places, dest nodes at its other places, and one walk
// per pair of nodes with the smallest set of barrier names that opens it. The subsets of the
// barrier names are counted out by bit mask and capped, so a save never takes factorial time;
// the walks themselves are found by gateway_walks. A merge whose walks pass their limits, or
// whose graph would not fit the file the next start reads, is refused: the area's share is
// then dropped from the graph, since its old walks may cross what the area's new files block.
#include <algorithm>
#include <limits>

#include "util/log.h"
#include "util/loose_file_limit.h"
#include "world/area.h"
#include "world/powerset.h"
#include "world/world.h"

namespace {

// 2^12 subsets per pair of nodes at most; the walks of more names are not looked for.
constexpr std::size_t max_gateway_req_names = 12;
constexpr double no_distance = double(std::numeric_limits<float>::max());

using node_list = std::vector<ref<gateway::node>>;
using position = vecco<double, 3>;

const char* const share_dropped =
    "; the area's files are still written, and routes to, from and through the area are dropped from "
    "the gateway graph until a save of it is accepted";

// The share of a refused merge: no nodes and no edges, so that its walks and the border
// links touching it go too.
bool drop_share(gateway::map& into, const std::string& area_name) {
    into.merge_area_map(area_name, {}, {});
    return false;
}

}  // namespace

bool area::merge_gateways(const gateway::walk_limits& limits) {
    if (!cur_world) {
        log_line('*', "area merge gateways fatal: no world to merge into");
        return true;
    }
    return merge_gateways(cur_world->gateways, limits);
}

bool area::merge_gateways(gateway::map& into, const gateway::walk_limits& limits) {
    log_line('-', "area merge gateways: merging...");
    node_list nodes;
    for (int side : {north, east, south, west}) scan_side_gateways(side, nodes);
    scan_places(nodes);
    std::vector<gateway::edge> edges;
    const gateway::walk_result walks = build_gateway_edges(nodes, edges, limits);
    if (walks.over_steps) {
        log_report('*', "area merge gateways fatal: the walks of area ``", name,
                   "'' hold more than ", limits.steps,
                   " steps, more than the gateway file can hold", share_dropped);
        return drop_share(into, name);
    }
    if (walks.over_expanded) {
        log_report('*', "area merge gateways fatal: the walk searches of area ``", name,
                   "'' expand more than ", limits.expanded, " tile nodes", share_dropped);
        return drop_share(into, name);
    }
    if (!walks.complete) {
        log_report('*', "area merge gateways fatal: the walks of area ``", name,
                   "'' ran out of memory", share_dropped);
        return drop_share(into, name);
    }
    // Merged into a copy first: a graph whose file could not be read back is never kept.
    gateway::map merged = into;
    merged.merge_area_map(name, nodes, edges);
    const std::uint64_t bytes = merged.file_bytes();
    if (bytes > max_loose_file_bytes) {
        log_report('*', "area merge gateways fatal: with the walks of area ``", name,
                   "'' world/gateways.dat would take ", bytes, " bytes, more than the ",
                   max_loose_file_bytes, " the file reader takes", share_dropped);
        return drop_share(into, name);
    }
    into = std::move(merged);
    return true;
}

void area::scan_side_gateways(int side, node_list& nodes) const {
    if (!is_horizontal_area_side(side)) return;
    const int along = get_area_side_scan_axis(side);
    const int across = 1 - along;
    const int length = size[along];
    if (length < 2) return;
    const double fixed = get_area_side_far(side) ? size[across] - 1.5 : 0.5;
    const std::set<std::string> no_reqs;
    std::vector<position> run;
    for (int i = 0; i <= length - 2; ++i) {
        position p;
        p[along] = i + 0.5;
        p[across] = fixed;
        p[2] = 0;
        if (check_path_step(p, no_reqs))
            run.push_back(p);
        else if (!run.empty())
            merge_side_gateway_node(side, run, nodes);
    }
    if (!run.empty()) merge_side_gateway_node(side, run, nodes);
}

void area::merge_side_gateway_node(int side, std::vector<position>& run, node_list& nodes) const {
    position centroid;
    for (const position& q : run) centroid += q;
    if (!run.empty()) centroid /= double(run.size());
    position choice = centroid;
    double best_factor = no_distance;
    double best_distance = no_distance;
    for (const position& q : run) {
        const double factor = get_top_terrain_step_factor(int(q[0]), int(q[1]));
        if (factor > best_factor) continue;
        if (factor < best_factor) best_distance = no_distance;
        const double distance = (q - centroid).length();
        if (distance < best_distance) {
            choice = q;
            best_distance = distance;
        }
        best_factor = factor;
    }
    run.clear();
    ref<gateway::node> n = mkref(new gateway::node);
    n->init(gateway::node::link, "", choice, name, world_offset,
            is_area_side(side) ? neighbours[side] : std::string(), area_sides(side));
    nodes.push_back(n);
}

void area::scan_places(node_list& nodes) const {
    const int w = size[0];
    const int h = size[1];
    for (const ref<place>& each : places) {
        const place& pl = *each;
        int side = -1;
        if (pl.name.compare(0, 4, "link") == 0 && pl.name.size() >= 4) {
            for (const position& t : pl.tiles) {
                if (t[0] < 1)
                    side = west;
                else if (t[0] > w - 2)
                    side = east;
                else if (t[1] < 1)
                    side = north;
                else if (t[1] > h - 2)
                    side = south;
            }
        }
        ref<gateway::node> n = mkref(new gateway::node);
        if (side < 0) {
            log_report('-', "area scan places: dest node ", pl.name, " on area ", name);
            n->init(gateway::node::dest, pl.name, pl.get_central_tile(), name, world_offset, "",
                    north);
        } else {
            log_report('-', "area scan places: area link: ", side, " vs ", pl.name, " on area ",
                       name);
            n->init(gateway::node::link, "", pl.get_central_tile(), name, world_offset,
                    neighbours[side], area_sides(side));
        }
        nodes.push_back(n);
    }
}

gateway::walk_result area::build_gateway_edges(const node_list& nodes,
                                               std::vector<gateway::edge>& edges,
                                               const gateway::walk_limits& limits,
                                               unsigned threads) const {
    std::set<std::string> names;
    if (block_surface) block_surface->get_all_reqs(names);
    if (names.size() > max_gateway_req_names) {
        log_report('!', "area merge gateways warning: area ``", name, "'' has ", names.size(),
                   " barrier names; walks are searched with the first ", max_gateway_req_names,
                   " only");
        names.erase(std::next(names.begin(), long(max_gateway_req_names)), names.end());
    }
    const std::set<std::set<std::string>> subset_set = powerset(names);
    std::vector<std::set<std::string>> subsets(subset_set.begin(), subset_set.end());
    std::stable_sort(subsets.begin(), subsets.end(), set_size_comparator<std::string>());

    return gateway::join_area_nodes(*this, nodes, subsets, edges, limits, threads);
}
