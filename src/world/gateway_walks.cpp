// Per start node the answers come in three passes: the flood of the first set of names,
// which rules out the later nodes the widest set cannot reach too when every barrier it met
// answers the widest set alike (else the widest set is flooded for that); a flood for each
// further set that the barriers met answer differently, until every node left is joined; and
// the walk to each joined node, in pair order. Start nodes are independent of each other, so
// each worker takes the next one not taken and keeps its walks in that node's own slot.
#include "world/gateway_walks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <sstream>
#include <thread>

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
// does, under which, from which start node.
struct pair_answer {
    std::size_t j;
    bool out_of_reach = false;
    bool joined = false;
    std::size_t subset = 0;
    std::uint32_t start = 0, goal = 0;
};

struct walk {
    std::size_t j, subset;
    std::vector<position> steps;
};

// What the workers share: the next start node to take, the totals the bounds are checked
// on, and whether to stop. Only the atomics are written by more than one thread.
struct shared_work {
    const walk_limits& limits;
    std::atomic<std::size_t> next_start{0};
    std::atomic<std::size_t> steps{0};
    std::atomic<std::size_t> expanded{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> stray_step{false};  // a search met a node its flood had not
    std::atomic<bool> failed{false};      // a worker could not go on (out of memory)

    // Adds one search's cost; false once either total is past its bound. Totals only grow,
    // so passing a bound early means the whole merge would pass it too.
    bool take(std::size_t walk_steps, std::size_t walk_expanded) {
        const std::size_t s = steps += walk_steps;
        const std::size_t e = expanded += walk_expanded;
        if (s <= limits.steps && e <= limits.expanded) return true;
        stop = true;
        return false;
    }
};

// One worker's searches: a walk graph of its own, grown as its floods meet the area.
class joiner {
  public:
    joiner(const area& walked, const std::vector<ref<node>>& node_list,
           const std::vector<std::set<std::string>>& name_sets, shared_work& shared_state)
        : graph(walked), nodes(node_list), subsets(name_sets), shared(shared_state) {}

    // The walks from node i to each later node it joins, in pair order; false once a bound
    // is passed (by this worker or another).
    bool join_from(std::size_t i, std::vector<walk>& walks) {
        std::vector<pair_answer> answers;
        for (std::size_t j = i + 1; j < nodes.size(); ++j)
            answers.push_back(pair_answer{j, false, false, 0, 0, 0});
        std::vector<walk_graph::asks> flooded;
        flood_set(i, 0, answers, flooded);
        rule_out(i, answers, flooded.front());
        for (std::size_t k = 1; k < subsets.size() && open(answers); ++k) {
            // A set that every barrier met by an earlier flood answers alike reaches none of
            // the nodes still open, as that flood did not.
            bool alike = false;
            for (const walk_graph::asks& seen : flooded)
                if ((alike = graph.answers_alike(seen, subsets[k]))) break;
            if (!alike) flood_set(i, k, answers, flooded);
        }
        return add_walks(answers, walks);
    }

  private:
    static bool open(const std::vector<pair_answer>& answers) {
        return std::any_of(answers.begin(), answers.end(),
                           [](const pair_answer& p) { return !p.joined && !p.out_of_reach; });
    }

    // Floods from node i with set k, joining the open nodes it reaches, and records what
    // the barriers met answered.
    void flood_set(std::size_t i, std::size_t k, std::vector<pair_answer>& answers,
                   std::vector<walk_graph::asks>& flooded) {
        const std::set<std::string>& reqs = subsets[k];
        walk_graph::asks& seen = flooded.emplace_back();
        const std::uint32_t s = graph.start_node(nodes[i]->p, reqs, &seen);
        graph.flood(s, reqs, &seen);
        for (pair_answer& p : answers) {
            if (p.joined || p.out_of_reach) continue;
            const std::optional<std::uint32_t> e = graph.goal_node(nodes[p.j]->p, reqs, &seen);
            if (!e || !graph.reached(*e)) continue;
            p = pair_answer{p.j, false, true, k, s, *e};
        }
    }

    // A set of fewer names opens fewer barriers: the nodes that the widest set does not
    // reach are not looked for with the others, even those the first set's flood reached.
    // The widest set is flooded only when a barrier that the first flood met answers it
    // otherwise.
    void rule_out(std::size_t i, std::vector<pair_answer>& answers,
                  const walk_graph::asks& first_flood) {
        if (subsets.size() == 1) return;
        const std::set<std::string>& all = subsets.back();
        if (graph.answers_alike(first_flood, all)) {
            for (pair_answer& p : answers) p.out_of_reach = !p.joined;
            return;
        }
        const std::uint32_t s = graph.start_node(nodes[i]->p, all, nullptr);
        graph.flood(s, all, nullptr);
        for (pair_answer& p : answers) {
            const std::optional<std::uint32_t> e = graph.goal_node(nodes[p.j]->p, all, nullptr);
            if (e && graph.reached(*e)) continue;
            p.out_of_reach = true;
            p.joined = false;
        }
    }

    bool add_walks(const std::vector<pair_answer>& answers, std::vector<walk>& walks) {
        for (const pair_answer& p : answers) {
            if (!p.joined) continue;
            if (shared.stop) return false;
            std::size_t expanded = 0;
            std::vector<position> steps;
            if (!graph.search(p.start, p.goal, subsets[p.subset], steps, expanded))
                shared.stray_step = true;
            if (!shared.take(steps.size(), expanded)) return false;
            walks.push_back(walk{p.j, p.subset, std::move(steps)});
        }
        return true;
    }

    walk_graph graph;
    const std::vector<ref<node>>& nodes;
    const std::vector<std::set<std::string>>& subsets;
    shared_work& shared;
};

// Takes start nodes until none is left or the work stops. Nothing thrown leaves the thread:
// a worker that fails stops them all, and the merge is refused.
void work_on(const area& walked, const std::vector<ref<node>>& nodes,
             const std::vector<std::set<std::string>>& subsets, shared_work& shared,
             std::vector<std::vector<walk>>& walks_from) {
    try {
        joiner join(walked, nodes, subsets, shared);
        // The last node has no later node to join: no flood from it.
        while (!shared.stop) {
            const std::size_t i = shared.next_start++;
            if (i + 1 >= nodes.size()) break;
            if (!join.join_from(i, walks_from[i])) break;
        }
    } catch (const std::exception&) {
        shared.failed = true;
        shared.stop = true;
    }
}

unsigned worker_count(unsigned asked, std::size_t starts) {
    unsigned n = asked ? asked : std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::max<std::size_t>(1, std::min<std::size_t>(n, starts)));
}

void log_walks(const std::vector<ref<node>>& nodes,
               const std::vector<std::vector<walk>>& walks_from, std::size_t total) {
    std::size_t shown = 0;
    for (std::size_t i = 0; i < walks_from.size(); ++i)
        for (const walk& w : walks_from[i])
            if (shown++ < merged_path_lines_shown)
                log_report('-', "merged path ", node_label(*nodes[i]), " to ",
                           node_label(*nodes[w.j]), " in ", w.steps.size(), " steps");
    if (total > merged_path_lines_shown)
        log_report('-', "merged path: ", total - merged_path_lines_shown,
                   " more paths merged, not listed");
}

}  // namespace

walk_result join_area_nodes(const area& walked, const std::vector<ref<node>>& nodes,
                            const std::vector<std::set<std::string>>& subsets,
                            std::vector<edge>& edges, const walk_limits& limits, unsigned threads) {
    shared_work shared{limits};
    std::vector<std::vector<walk>> walks_from(nodes.size());
    walk_result result;
    result.threads = worker_count(threads, nodes.size() > 1 ? nodes.size() - 1 : 0);
    {
        std::vector<std::thread> workers;
        for (unsigned t = 1; t < result.threads; ++t)
            workers.emplace_back(work_on, std::cref(walked), std::cref(nodes), std::cref(subsets),
                                 std::ref(shared), std::ref(walks_from));
        work_on(walked, nodes, subsets, shared, walks_from);
        for (std::thread& w : workers) w.join();
    }
    result.steps = shared.steps;
    result.expanded = shared.expanded;
    result.over_steps = result.steps > limits.steps;
    result.over_expanded = result.expanded > limits.expanded;
    result.failed = shared.failed;
    if (shared.stray_step)
        log_line('*', "walk graph search fatal: internal error, a step to an unflooded node");
    if (shared.stop) return result;

    for (const std::vector<walk>& from : walks_from) result.walks += from.size();
    log_walks(nodes, walks_from, result.walks);
    // An edge's move may throw (its tracer member is copied), so the list is grown once.
    edges.reserve(edges.size() + result.walks);
    for (std::size_t i = 0; i < walks_from.size(); ++i)
        for (walk& w : walks_from[i]) {
            edge& e = edges.emplace_back();
            e.init(nodes[i], nodes[w.j], {}, subsets[w.subset]);
            e.steps = std::move(w.steps);
        }
    result.complete = true;
    return result;
}

}  // namespace gateway
