// The generic search on small integer graphs: the tie order, replacement of open records,
// closed nodes, unreachable goals and the tracer counts.
#include "world/astar.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <vector>

#include "util/tracer.h"

namespace {

struct graph {
    std::map<int, std::vector<std::pair<int, double>>> edges;
    std::map<int, double> heuristic;
    mutable std::vector<int> expanded;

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

TEST(astar, TracerCountsReturnAfterASearch) {
    tracer_enable("astar_end_point_fn");
    const int before = tracer_count("astar_end_point_fn");
    graph gr{{{0, {{1, 1}}}, {1, {{2, 1}}}}};
    std::vector<int> path;
    {
        const astar::end_point_fn<int> end(2);
        EXPECT_EQ(tracer_count("astar_end_point_fn"), before + 1);
        astar::build_path(0, end, gr, graph_h{&gr}, graph_g{&gr}, path);
    }
    EXPECT_EQ(path, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(tracer_count("astar_end_point_fn"), before);
}

}  // namespace
