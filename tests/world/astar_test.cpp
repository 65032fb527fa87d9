// The generic search on small integer graphs: the tie order, replacement of open records,
// closed nodes, unreachable goals and the tracer counts.
#include "world/astar.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "util/tracer.h"

namespace {

struct graph {
    std::map<int, std::vector<std::pair<int, double>>> edges;
    // A table row gives the edges and at times a heuristic; what it leaves out starts empty.
    std::map<int, double> heuristic = {};
    mutable std::vector<int> expanded = {};

    void operator()(int n, std::vector<int>& out) const {
        expanded.push_back(n);
        const auto found = edges.find(n);
        if (found == edges.end()) return;
        for (const auto& [to, cost] : found->second) out.push_back(to);
    }
};

struct graph_h {
    const graph* gr;
    double operator()(int n) const {
        const auto found = gr->heuristic.find(n);
        return found == gr->heuristic.end() ? 0 : found->second;
    }
};

struct graph_g {
    const graph* gr;
    double operator()(int from, int to) const {
        for (const auto& [next, cost] : gr->edges.at(from))
            if (next == to) return cost;
        return 0;
    }
};

TEST(astar, SearchesFollowTheTieAndReplacementRules) {
    const struct {
        const char* why;
        graph gr;
        int goal;
        std::vector<int> path, expanded;
    } cases[] = {
        {"the start is the goal: tested before any neighbour is asked for",
         {{{0, {{1, 1}}}}},
         0,
         {0},
         {}},
        {"equal f: expanded in insertion order", {{{0, {{1, 1}, {2, 1}}}}}, 9, {}, {0, 1, 2}},
        {"equal f, reversed insertion", {{{0, {{2, 1}, {1, 1}}}}}, 9, {}, {0, 2, 1}},
        {"an equal g replaces the open record, so the later parent wins",
         {{{0, {{1, 1}, {2, 1}}}, {1, {{3, 1}}}, {2, {{3, 1}}}}},
         3,
         {0, 2, 3},
         {0, 1, 2}},
        {"a larger g leaves the open record",
         {{{0, {{1, 1}, {2, 1}}}, {1, {{3, 1}}}, {2, {{3, 5}}}}},
         3,
         {0, 1, 3},
         {0, 1, 2}},
        {"a closed node is never reopened, even by a cheaper route",
         {{{0, {{1, 5}, {2, 1}}}, {1, {{3, 1}}}, {2, {{1, 1}}}}, {{2, 10}, {3, 100}}},
         3,
         {0, 1, 3},
         {0, 1, 2}},
        {"unreachable: every reachable node expanded once, empty path",
         {{{0, {{1, 1}}}, {1, {{0, 1}, {2, 1}}}, {2, {{1, 1}, {0, 1}}}}},
         7,
         {},
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<int> path{42, 43};  // a caller's old contents never survive
        astar::build_path(0, astar::end_point_fn<int>(c.goal), c.gr, graph_h{&c.gr}, graph_g{&c.gr},
                          path);
        EXPECT_EQ(path, c.path);
        EXPECT_EQ(c.gr.expanded, c.expanded);
    }
}

// The search written the plain way, to hold the fast one to: open records in an ordered
// multiset on f alone (an insert goes after its equals), a replaced record erased from it, the
// met nodes in maps.
std::vector<int> textbook_search(const graph& gr, int start, int goal) {
    struct record {
        int node, parent;
        double g;
    };
    const auto by_f = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
        return a.first < b.first;
    };
    std::vector<record> records;
    std::multiset<std::pair<double, int>, decltype(by_f)> open(by_f);
    std::map<int, decltype(open)::iterator> open_of;
    std::set<int> closed;
    const graph_h h{&gr};
    const graph_g g{&gr};
    const auto add = [&](int node, int parent, double next_g) {
        records.push_back({node, parent, next_g});
        open_of[node] = open.insert({next_g + h(node), int(records.size()) - 1});
    };
    add(start, -1, 0);
    int found = -1;
    while (!open.empty()) {
        const int current = open.begin()->second;
        open.erase(open.begin());
        const record r = records[std::size_t(current)];
        open_of.erase(r.node);
        closed.insert(r.node);
        if (r.node == goal) {
            found = current;
            break;
        }
        std::vector<int> successors;
        gr(r.node, successors);
        for (int s : successors) {
            if (closed.count(s)) continue;
            const double next_g = r.g + g(r.node, s);
            const auto was = open_of.find(s);
            if (was != open_of.end()) {
                if (next_g > records[std::size_t(was->second->second)].g) continue;
                open.erase(was->second);
            }
            add(s, current, next_g);
        }
    }
    std::vector<int> path;
    for (int at = found; at >= 0; at = records[std::size_t(at)].parent)
        path.insert(path.begin(), records[std::size_t(at)].node);
    return path;
}

// Many ties (costs and estimates from a few values, zero and negative ones among them, an
// estimate that overrates) and many replaced records: the expansion order and the path must
// be the plain search's, on every graph.
TEST(astar, MatchesThePlainSearchOnRandomGraphs) {
    std::mt19937 random(18);
    const double values[] = {0, -0.0, 0.5, 1, 1, 1, 2, -0.5};
    const auto pick = [&] { return values[random() % std::size(values)]; };
    astar::ordered_index<int> index;
    astar::workspace<int> work;
    for (int round = 0; round < 300; ++round) {
        graph gr;
        const int nodes = 2 + int(random() % 60);
        for (int n = 0; n < nodes; ++n) {
            gr.heuristic[n] = 2 * pick();
            for (int e = int(random() % 5); e > 0; --e)
                gr.edges[n].push_back({int(random() % unsigned(nodes)), pick()});
        }
        const int goal = int(random() % unsigned(nodes + 2));
        const std::vector<int> plain = textbook_search(gr, 0, goal);
        const std::vector<int> plain_expanded = gr.expanded;
        gr.expanded.clear();
        std::vector<int> path;
        // One workspace across rounds, as a caller that searches often keeps it; the index
        // starts empty each round.
        index = astar::ordered_index<int>();
        astar::build_path(0, astar::end_point_fn<int>(goal), gr, graph_h{&gr}, graph_g{&gr}, index,
                          work, path);
        ASSERT_EQ(path, plain) << "round " << round;
        ASSERT_EQ(gr.expanded, plain_expanded) << "round " << round;
    }
}

// The search's traced names, as the game traces every class: registered by the search, the
// ordering counted while it runs, and every count back where it was once it has returned.
TEST(astar, TracerCountsReturnAfterASearch) {
    tracer_close();
    tracer_enable("all");
    const char* const names[] = {"astar_end_point_fn", "astar_search_node",
                                 "astar_search_node_compare_fn"};
    for (const char* name : names) EXPECT_EQ(tracer_count(name), -1) << name;
    graph gr{{{0, {{1, 1}}}, {1, {{2, 1}}}}};
    int ordering_while_searching = -1;
    const auto neighbours = [&](int n, std::vector<int>& out) {
        ordering_while_searching = tracer_count("astar_search_node_compare_fn");
        gr(n, out);
    };
    std::vector<int> path;
    {
        const astar::end_point_fn<int> end(2);
        EXPECT_EQ(tracer_count("astar_end_point_fn"), 1);
        astar::build_path(0, end, neighbours, graph_h{&gr}, graph_g{&gr}, path);
    }
    EXPECT_EQ(path, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(ordering_while_searching, 1);
    for (const char* name : names) EXPECT_EQ(tracer_count(name), 0) << name;
    tracer_close();
}

}  // namespace
