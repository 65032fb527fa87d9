// Per start node the answers come in three passes: the flood of the first set of names,
// which rules out the later nodes the widest set cannot reach too when every barrier it met
// answers the widest set alike (else the widest set is flooded for that); a flood for each
// further set that the barriers met answer differently, until every node left is joined; and
// the walk to each joined node, in pair order.
#include "world/gateway_walks.h"

#include <algorithm>
#include <sstream>

#include "util/log.h"
#include "world/area.h"
#include "world/walk_graph.h"

namespace gateway {

namespace {

using position = vecco<double, 3>;
using areapath::walk_graph;

// "<name> (x,y,z)" of a node for the merged-path line.
std::string node_label(const node& n) {
    std::ostringstream text;
    text << n.name << " (" << n.p[0] << "," << n.p[1] << "," << n.p[2] << ")";
    return text.str();
}

// A later node: whether the widest set of names reaches it at all, and when a set first
// does, under which, from which start node, and the walk its flood found.
struct pair_answer {
    std::size_t j;
    bool out_of_reach = false;
    bool joined = false;
    std::size_t subset = 0;
    std::uint32_t start = 0, goal = 0;
    std::size_t flood_size = 0;  // what a search from start may expand at most
    std::vector<position> fewest;
};

class joiner {
  public:
    joiner(area& walked, const std::vector<ref<node>>& node_list,
           const std::vector<std::set<std::string>>& name_sets, std::vector<edge>& edge_list,
           const walk_bounds& walk_limits)
        : a(walked),
          graph(walked),
          nodes(node_list),
          subsets(name_sets),
          edges(edge_list),
          bounds(walk_limits) {}

    // False once the work bound is spent.
    bool join_from(std::size_t i) {
        std::vector<pair_answer> answers;
        for (std::size_t j = i + 1; j < nodes.size(); ++j)
            answers.push_back(pair_answer{j, false, false, 0, 0, 0, 0, {}});
        std::vector<walk_graph::asks> flooded;
        if (!flood_set(i, 0, answers, flooded) || !rule_out(i, answers, flooded.front()))
            return false;
        for (std::size_t k = 1; k < subsets.size() && open(answers); ++k) {
            // A set that every barrier met by an earlier flood answers alike reaches none of
            // the nodes still open, as that flood did not.
            bool alike = false;
            for (const walk_graph::asks& seen : flooded) {
                if (!spend(seen.size())) return false;
                if ((alike = graph.answers_alike(seen, subsets[k]))) break;
            }
            if (!alike && !flood_set(i, k, answers, flooded)) return false;
        }
        return add_walks(i, answers);
    }

    void report_spent(std::size_t i) const {
        log_report('!', "area merge gateways warning: area ``", a.name, "'' spent the ",
                   bounds.work, " tile steps its walks may take; node ", i, " of ", nodes.size(),
                   " and the later ones get no more walks");
    }

  private:
    bool spend(std::size_t steps) {
        work += steps;
        return work <= bounds.work;
    }

    static bool open(const std::vector<pair_answer>& answers) {
        return std::any_of(answers.begin(), answers.end(),
                           [](const pair_answer& p) { return !p.joined && !p.out_of_reach; });
    }

    // Floods from node i with set k, joining the open nodes it reaches, and records what
    // the barriers met answered.
    bool flood_set(std::size_t i, std::size_t k, std::vector<pair_answer>& answers,
                   std::vector<walk_graph::asks>& flooded) {
        const std::set<std::string>& reqs = subsets[k];
        walk_graph::asks& seen = flooded.emplace_back();
        const std::uint32_t s = graph.start_node(nodes[i]->p, reqs, &seen);
        const std::size_t flood_size = graph.flood(s, reqs, &seen).size();
        if (!spend(flood_size + answers.size())) return false;
        for (pair_answer& p : answers) {
            if (p.joined || p.out_of_reach) continue;
            const std::optional<std::uint32_t> e = graph.goal_node(nodes[p.j]->p, reqs, &seen);
            if (!e || !graph.reached(*e)) continue;
            p = pair_answer{p.j, false, true, k, s, *e, flood_size, {}};
            // A walk found now is kept only once the searches are spent; otherwise the
            // search's walk is made later.
            if (!searching) graph.flooded_walk(*e, p.fewest);
            if (!spend(p.fewest.size())) return false;
        }
        return true;
    }

    // A set of fewer names opens fewer barriers: the nodes that the widest set does not
    // reach are not looked for with the others, even those the first set's flood reached.
    // The widest set is flooded only when a barrier that the first flood met answers it
    // otherwise.
    bool rule_out(std::size_t i, std::vector<pair_answer>& answers,
                  const walk_graph::asks& first_flood) {
        if (subsets.size() == 1) return true;
        const std::set<std::string>& all = subsets.back();
        if (!spend(first_flood.size())) return false;
        if (graph.answers_alike(first_flood, all)) {
            for (pair_answer& p : answers) p.out_of_reach = !p.joined;
            return true;
        }
        const std::uint32_t s = graph.start_node(nodes[i]->p, all, nullptr);
        if (!spend(graph.flood(s, all, nullptr).size() + answers.size())) return false;
        for (pair_answer& p : answers) {
            const std::optional<std::uint32_t> e = graph.goal_node(nodes[p.j]->p, all, nullptr);
            if (e && graph.reached(*e)) continue;
            p.out_of_reach = true;
            p.joined = false;
        }
        return true;
    }

    bool add_walks(std::size_t i, std::vector<pair_answer>& answers) {
        refilled = false;  // the floods of node i came after any refill
        for (pair_answer& p : answers) {
            if (!p.joined) continue;
            // A search expands no node twice, so it expands at most what its flood met.
            if (searching && searched + p.flood_size > bounds.searched) {
                searching = false;
                log_report('!', "area merge gateways warning: area ``", a.name, "'' searched ",
                           searched, " tile nodes, and the next search could pass ",
                           bounds.searched, "; from node ", i, " to node ", p.j,
                           " on, a walk is the fewest steps its flood found");
            }
            std::vector<position> steps;
            if (searching) {
                graph.search(p.start, p.goal, subsets[p.subset], steps, searched);
            } else {
                if (!fill_fewest(p)) return false;
                steps = std::move(p.fewest);
            }
            if (!spend(steps.size())) return false;
            log_report('-', "merged path ", node_label(*nodes[i]), " to ", node_label(*nodes[p.j]),
                       " in ", steps.size(), " steps");
            walks.push_back(walk{i, p.j, p.subset, std::move(steps)});
        }
        return true;
    }

    // The flood's walk of a pair joined while the searches still ran: the flood from its
    // start is made again, once for the pairs that share it.
    bool fill_fewest(pair_answer& p) {
        if (!p.fewest.empty()) return true;
        if (!refilled || refilled_start != p.start || refilled_subset != p.subset) {
            refilled = true;
            refilled_start = p.start;
            refilled_subset = p.subset;
            if (!spend(graph.flood(p.start, subsets[p.subset], nullptr).size())) return false;
        }
        graph.flooded_walk(p.goal, p.fewest);
        return true;
    }

  public:
    // An edge's move may throw (its tracer member is copied), so a growing edge list would
    // copy every walk it holds: the walks wait in a list of their own until the end.
    void add_edges() {
        edges.reserve(edges.size() + walks.size());
        for (walk& w : walks) {
            edge& e = edges.emplace_back();
            e.init(nodes[w.i], nodes[w.j], {}, subsets[w.subset]);
            e.steps = std::move(w.steps);
        }
        walks.clear();
    }

  private:
    area& a;
    areapath::walk_graph graph;
    const std::vector<ref<node>>& nodes;
    const std::vector<std::set<std::string>>& subsets;
    std::vector<edge>& edges;
    const walk_bounds bounds;
    struct walk {
        std::size_t i, j, subset;
        std::vector<position> steps;
    };
    std::vector<walk> walks;
    std::size_t work = 0;
    bool searching = true;
    std::size_t searched = 0;
    bool refilled = false;
    std::uint32_t refilled_start = 0;
    std::size_t refilled_subset = 0;
};

}  // namespace

void join_area_nodes(area& walked, const std::vector<ref<node>>& nodes,
                     const std::vector<std::set<std::string>>& subsets, std::vector<edge>& edges,
                     const walk_bounds& bounds) {
    joiner join(walked, nodes, subsets, edges, bounds);
    // The last node has no later node to join: no flood from it.
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        if (!join.join_from(i)) {
            join.report_spent(i);
            break;
        }
    join.add_edges();
}

}  // namespace gateway
