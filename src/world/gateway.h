// The world's gateway graph: link nodes on area sides and named dest nodes, joined by walks
// inside one area (with their tile steps and the barrier names they need) or by step-less
// links across a border. Nodes are shared by handle between the node list and the edges;
// list order is significant everywhere (lookups take the first match). The map keeps the
// adjacency index its route searches use, made by the first search after its edges change
// (so even a const map's search writes it). Main thread only.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"
#include "world/areaside.h"
#include "world/gateway_adjacency.h"

class area;

namespace gateway {

class node {
  public:
    TRACER_STRUCT(gateway_node);

    enum types : int32_t {
        link = 0,
        dest = 1,
    };

    types type = link;
    std::string name;  // empty for link nodes
    vecco<double, 3> p;
    std::string parent_area;
    vecco<double, 3> wp;  // the area's world offset when the node was made; never matched on
    area_sides side = north;
    std::string neighbour;
    int32_t index = 0;  // position in the node list, valid only during and after save

    void init(types node_type, const std::string& node_name, const vecco<double, 3>& position,
              const std::string& area_name, const vecco<double, 3>& world_offset,
              const std::string& neighbour_name, area_sides node_side);
};

class edge {
  public:
    TRACER_STRUCT(gateway_edge);

    ref<node> a;
    ref<node> b;
    std::vector<vecco<double, 3>> steps;  // a to b, both ends included; empty for border links
    std::set<std::string> reqs;

    void init(const ref<node>& first, const ref<node>& second,
              const std::vector<vecco<double, 3>>& walk, const std::set<std::string>& names);
    // Usable by a traveller who may pass the barriers in traveller_reqs.
    bool usable_by(const std::set<std::string>& traveller_reqs) const;
};

class map {
  public:
    TRACER_STRUCT(gateway_map);

    const std::vector<ref<node>>& nodes() const { return node_list; }
    const std::vector<edge>& edges() const { return edge_list; }

    ref<node> find_node(const std::string& node_name) const;
    // The first edge joining the two node objects in either direction; null when none.
    const edge* find_edge(const ref<node>& first, const ref<node>& second) const;
    // The first node of the area that an in-area walk from p reaches.
    ref<node> find_linked_node(area* a, const vecco<double, 3>& p,
                               const std::set<std::string>& reqs) const;
    // Appends the node; a link node also gets one step-less edge to the nearest link node on
    // the opposite side of its neighbour area, ignoring the coordinate across the side.
    void merge_node(const ref<node>& n);
    // Replaces every node and edge of the area (and the links touching its old nodes).
    void merge_area_map(const std::string& area_name, const std::vector<ref<node>>& new_nodes,
                        const std::vector<edge>& new_edges);

    void save(std::ostream& out);
    // The bytes save writes. The file is read back only up to the file reader's size
    // (max_loose_file_bytes), so a map larger than that must not be saved.
    std::uint64_t file_bytes() const;
    // Replaces both lists with the file's. Damaged or hostile bytes leave the map empty
    // after a "*" line; nothing is allocated from a count before the bytes for it are there.
    void load(std::istream& in);
    void clear();
    // Replaces both lists as they are given, merging nothing.
    void replace(std::vector<ref<node>> new_nodes, std::vector<edge> new_edges);

    // route receives the nodes from start to goal, both included, or stays empty.
    void build_path(const ref<node>& start, const ref<node>& goal,
                    const std::set<std::string>& reqs, std::vector<ref<node>>& route) const;

  private:
    // The lists change only through the members above, each of which drops the route index,
    // so a search never meets an index of edges that are gone.
    std::vector<ref<node>> node_list;
    std::vector<edge> edge_list;
    // Made by the first route search or edge lookup after a change, kept until the next one.
    mutable std::optional<adjacency> route_index;

    const adjacency& routes() const;
    void edges_changed() { route_index.reset(); }
};

std::ostream& operator<<(std::ostream& out, const ref<node>& n);

}  // namespace gateway
