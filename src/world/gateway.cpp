// The gateway graph's nodes, edges, merging and file. The file keeps no magic or checksum,
// so its reader checks every count and index against the bytes left and the nodes read
// before it makes anything, and only a wholly sound file replaces the map.
#include "world/gateway.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "util/filehelp.h"
#include "util/log.h"
#include "world/area.h"
#include "world/areapath.h"

namespace gateway {

void node::init(types node_type, const std::string& node_name, const vecco<double, 3>& position,
                const std::string& area_name, const vecco<double, 3>& world_offset,
                const std::string& neighbour_name, area_sides node_side) {
    type = node_type;
    name = node_name;
    p = position;
    parent_area = area_name;
    wp = world_offset;
    neighbour = neighbour_name;
    side = node_side;
}

void edge::init(const ref<node>& first, const ref<node>& second,
                const std::vector<vecco<double, 3>>& walk, const std::set<std::string>& names) {
    a = first;
    b = second;
    steps = walk;
    reqs = names;
}

// std::includes works because both sets are sorted alike. An edge needing {key} is usable by {key,
// lamp} but not by {}, and an edge needing nothing is usable by anyone.
bool edge::usable_by(const std::set<std::string>& traveller_reqs) const {
    return std::includes(traveller_reqs.begin(), traveller_reqs.end(), reqs.begin(), reqs.end());
}

// A linear scan in list order, so among nodes sharing a name the earliest wins; an empty ref comes
// back when none matches.
ref<node> map::find_node(const std::string& node_name) const {
    for (const ref<node>& n : node_list)
        if (n->name == node_name) return n;
    return ref<node>();
}

// The pointer leads into edge_list, so hold it no longer than that list stays unchanged.
const edge* map::find_edge(const ref<node>& first, const ref<node>& second) const {
    // The edges touching first keep edge-list order, so the first that reaches second is the
    // first joining edge of the list.
    for (const adjacency::adjacent& next : routes().of(first.get())) {
        const edge& e = edge_list[next.edge];
        if ((next.across_is_b ? e.b : e.a).get() == second.get()) return &e;
    }
    return nullptr;
}

// Returns the first node of area a, in list order, that areapath::build_path reaches from p under
// reqs, so each node tried costs a full search. A null area or no reachable node gives an empty
// ref.
ref<node> map::find_linked_node(area* a, const vecco<double, 3>& p,
                                const std::set<std::string>& reqs) const {
    std::vector<vecco<double, 3>> path;
    for (const ref<node>& n : node_list) {
        if (!a || n->parent_area != a->name) continue;
        areapath::build_path(a, p, n->p, path, 0, reqs);
        if (!path.empty()) return n;
    }
    return ref<node>();
}

// A link node is paired with the nearest link node on the opposite side of its neighbour area,
// measured without the cancel axis. For an east node at (10, 3, 0), west nodes at (0, 3, 0) and
// (0, 5, 0) are 0 and 2 away, so the first is chosen.
void map::merge_node(const ref<node>& n) {
    if (n->type == node::link) {
        const int opposite = get_opposite_area_side(n->side);
        const int cancel_axis = get_area_side_cancel_axis(n->side);
        ref<node> best;
        // Any distance below the float maximum beats this start, and ties keep the earlier node of
        // the list.
        double best_distance = double(std::numeric_limits<float>::max());
        for (const ref<node>& m : node_list) {
            if (m->parent_area != n->neighbour || m->side != opposite || m->type != node::link)
                continue;
            vecco<double, 3> difference = m->p - n->p;
            if (cancel_axis >= 0) difference[cancel_axis] = 0;
            const double distance = difference.length();
            if (distance < best_distance) {
                best = m;
                best_distance = distance;
            }
        }
        if (best) {
            edge_list.emplace_back();
            // The edge has no steps and no requirements, so every traveller may use it.
            edge_list.back().init(n, best, {}, {});
            edges_changed();
        }
    }
    // The node joins the list only after the search, so it is never its own match.
    node_list.push_back(n);
}

void map::merge_area_map(const std::string& area_name, const std::vector<ref<node>>& new_nodes,
                         const std::vector<edge>& new_edges) {
    // Every node of the area goes, and every edge touching one, including link edges from
    // neighbouring areas' nodes. Those are not remade from the neighbours' side; only the new link
    // nodes pair anew below.
    std::erase_if(node_list, [&](const ref<node>& n) { return n->parent_area == area_name; });
    std::erase_if(edge_list, [&](const edge& e) {
        return e.a->parent_area == area_name || e.b->parent_area == area_name;
    });
    for (const ref<node>& n : new_nodes) merge_node(n);
    // The given edges are added after the erase, so they are not removed along with the old ones.
    edge_list.insert(edge_list.end(), new_edges.begin(), new_edges.end());
    edges_changed();
}

void map::clear() {
    edge_list.clear();
    node_list.clear();
    edges_changed();
}

void map::replace(std::vector<ref<node>> new_nodes, std::vector<edge> new_edges) {
    node_list = std::move(new_nodes);
    edge_list = std::move(new_edges);
    edges_changed();
}

void map::save(std::ostream& out) {
    log_report('-', "gateway map saving ", node_list.size(), " nodes, ", edge_list.size(),
               " edges");
    fput_int(out, int(node_list.size()));
    int index = 0;
    // Each node's index is set before any edge is written, so an edge names its ends by their
    // place in the list. Both ends of every edge must be nodes of the list.
    for (const ref<node>& n : node_list) {
        n->index = index++;
        // The fields are written in the order read_nodes and read_edges read them back.
        fput_int(out, n->type);
        fput_string(out, n->name);
        fput_rpos(out, n->p);
        fput_string(out, n->parent_area);
        fput_rpos(out, n->wp);
        fput_string(out, n->neighbour);
        fput_int(out, n->side);
    }
    fput_int(out, int(edge_list.size()));
    for (const edge& e : edge_list) {
        fput_int(out, e.a->index);
        fput_int(out, e.b->index);
        fput_int(out, int(e.steps.size()));
        for (const vecco<double, 3>& step : e.steps) fput_rpos(out, step);
        fput_int(out, int(e.reqs.size()));
        for (const std::string& req : e.reqs) fput_string(out, req);
    }
}

std::uint64_t map::file_bytes() const {
    // As save writes them: an int is 4 bytes, a position 24, a string 4 and its bytes.
    std::uint64_t bytes = 4 + 4;
    for (const ref<node>& n : node_list)
        bytes += 4 + 4 + n->name.size() + 24 + 4 + n->parent_area.size() + 24 + 4 +
                 n->neighbour.size() + 4;
    for (const edge& e : edge_list) {
        bytes += 4 + 4 + 4 + 24 * std::uint64_t(e.steps.size()) + 4;
        for (const std::string& req : e.reqs) bytes += 4 + req.size();
    }
    return bytes;
}

namespace {

// The smallest size of each record, so that a count can be checked against the bytes left.
constexpr std::size_t min_node_bytes = 4 + 4 + 24 + 4 + 24 + 4 + 4;
constexpr std::size_t min_edge_bytes = 4 + 4 + 4 + 4;
constexpr std::size_t position_bytes = 24;

// Reads the file's records from its bytes, tracking what is left; any short read or count
// beyond the bytes left marks the whole read damaged.
class gateway_reader {
  public:
    explicit gateway_reader(const std::string& bytes) : in(bytes), total(bytes.size()) {}

    bool ok() const { return sound && bool(in); }
    std::size_t left() {
        const std::streamoff at = in.tellg();
        return at < 0 || std::size_t(at) > total ? 0 : total - std::size_t(at);
    }
    // Bytes left after the last edge make this false.
    bool at_end() { return ok() && left() == 0; }

    // A count of records of at least record_bytes each; -1 when it cannot be right.
    int count(std::size_t record_bytes) {
        const int value = fget_int(in);
        // Each record needs at least record_bytes, so a count larger than the bytes left could
        // hold is refused before anything is reserved. With 100 bytes left, a node count above 1
        // marks the read damaged, since 100 / 68 is 1.
        if (!in || value < 0 || std::size_t(value) > left() / record_bytes) {
            // The flag never goes back up, so every later ok() fails too.
            sound = false;
            return -1;
        }
        return value;
    }
    // These reads set no flag of their own; callers check ok() after each record.
    int number() { return fget_int(in); }
    vecco<double, 3> position() { return fget_rpos(in); }
    std::string text() { return fget_string(in); }

  private:
    std::istringstream in;
    std::size_t total;
    bool sound = true;
};

bool read_nodes(gateway_reader& in, std::vector<ref<node>>& nodes) {
    const int node_count = in.count(min_node_bytes);
    if (!in.ok()) return false;
    // The reserve is bounded by the file size, because count checked the number.
    nodes.reserve(std::size_t(node_count));
    for (int i = 0; i < node_count; ++i) {
        ref<node> n = mkref(new node);
        n->type = node::types(in.number());
        n->name = in.text();
        n->p = in.position();
        n->parent_area = in.text();
        n->wp = in.position();
        n->neighbour = in.text();
        n->side = area_sides(in.number());
        // A short read anywhere in the record shows here, and the whole read is given up.
        if (!in.ok()) return false;
        nodes.push_back(n);
    }
    return true;
}

bool read_edges(gateway_reader& in, const std::vector<ref<node>>& nodes, std::vector<edge>& edges) {
    const int edge_count = in.count(min_edge_bytes);
    if (!in.ok()) return false;
    edges.reserve(std::size_t(edge_count));
    const auto node_at = [&](int index) {
        // An index outside the nodes read becomes an empty ref, which the check below rejects.
        return index >= 0 && std::size_t(index) < nodes.size() ? nodes[std::size_t(index)]
                                                               : ref<node>();
    };
    for (int i = 0; i < edge_count; ++i) {
        edge e;
        e.a = node_at(in.number());
        e.b = node_at(in.number());
        if (!in.ok() || !e.a || !e.b) return false;
        const int step_count = in.count(position_bytes);
        if (!in.ok()) return false;
        e.steps.reserve(std::size_t(step_count));
        for (int s = 0; s < step_count; ++s) e.steps.push_back(in.position());
        // Four bytes, the length prefix, is the least a requirement string takes.
        const int req_count = in.count(4);
        if (!in.ok()) return false;
        // Repeated names collapse into one entry of the set.
        for (int r = 0; r < req_count; ++r) e.reqs.insert(in.text());
        if (!in.ok()) return false;
        edges.push_back(std::move(e));
    }
    return true;
}

}  // namespace

void map::load(std::istream& source) {
    const std::string bytes = fget_buffer(source);
    // Clearing first means a damaged file leaves the map empty rather than keeping the old one.
    clear();
    // A missing file reaches here as no bytes: the loader has reported it, and it is an
    // empty map, not a damaged one.
    if (bytes.empty()) {
        log_report('-', "gateway map load: loaded 0 nodes, 0 edges");
        return;
    }
    gateway_reader in(bytes);
    std::vector<ref<node>> read_node_list;
    std::vector<edge> read_edge_list;
    if (!read_nodes(in, read_node_list) || !read_edges(in, read_node_list, read_edge_list) ||
        !in.at_end()) {
        log_report('*',
                   "gateway map load fatal: the file ends early, has bytes past its last edge, "
                   "or counts or indexes beyond its records; the map is left empty");
        return;
    }
    // Nodes and edges replace the map only once both reads and the end check have passed.
    replace(std::move(read_node_list), std::move(read_edge_list));
    log_report('-', "gateway map load: loaded ", node_list.size(), " nodes, ", edge_list.size(),
               " edges");
}

std::ostream& operator<<(std::ostream& out, const ref<node>& n) {
    // Written as area:type:name:(x,y,z), with the type as its number.
    return out << n->parent_area << ":" << int(n->type) << ":" << n->name << ":(" << n->p[0] << ","
               << n->p[1] << "," << n->p[2] << ")";
}

}  // namespace gateway
