// The walks of an area's gateway merge: on random fields of stacks and barriers they are, byte
// for byte in the saved map and line for line in the log, those of the plain merge that
// searched every pair of nodes under every set of names in turn; and past their bounds a
// large area's walks stay whole walks while their cost is capped.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/gateway_field.h"
#include "terrain/label_table.h"
#include "world/areapath.h"
#include "world/powerset.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using node_list = std::vector<ref<gateway::node>>;
using position = vecco<double, 3>;

node_list scan(area& a) {
    node_list nodes;
    for (int side : {north, east, south, west}) a.scan_side_gateways(side, nodes);
    a.scan_places(nodes);
    return nodes;
}

std::vector<std::set<std::string>> name_subsets(area& a) {
    std::set<std::string> names;
    a.block_surface->get_all_reqs(names);
    if (names.size() > 12) names.erase(std::next(names.begin(), 12), names.end());
    const std::set<std::set<std::string>> all = powerset(names);
    std::vector<std::set<std::string>> subsets(all.begin(), all.end());
    std::stable_sort(subsets.begin(), subsets.end(), set_size_comparator<std::string>());
    return subsets;
}

// The merge as it was first written: one search per pair and set of names, the widest set
// first to rule a pair out. Its log lines are written as the merge writes them.
void pairwise_edges(area& a, const node_list& nodes, std::vector<gateway::edge>& edges,
                    std::string& log) {
    const std::vector<std::set<std::string>> subsets = name_subsets(a);
    std::vector<position> path;
    std::ostringstream lines;
    const auto label = [](const gateway::node& n) {
        std::ostringstream text;
        text << n.name << " (" << n.p[0] << "," << n.p[1] << "," << n.p[2] << ")";
        return text.str();
    };
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::size_t j = i + 1; j < nodes.size(); ++j) {
            if (subsets.size() > 1) {
                areapath::build_path(&a, nodes[i]->p, nodes[j]->p, path, 0, subsets.back());
                if (path.empty()) continue;
            }
            for (const std::set<std::string>& reqs : subsets) {
                areapath::build_path(&a, nodes[i]->p, nodes[j]->p, path, 0, reqs);
                if (path.empty()) continue;
                lines << "- merged path " << label(*nodes[i]) << " to " << label(*nodes[j])
                      << " in " << path.size() << " steps\n";
                edges.emplace_back();
                edges.back().init(nodes[i], nodes[j], path, reqs);
                break;
            }
        }
    log = lines.str();
}

std::string saved(const node_list& nodes, std::vector<gateway::edge> edges) {
    gateway::map m;
    m.replace(nodes, std::move(edges));
    std::ostringstream out;
    CaptureStdout();
    m.save(out);
    GetCapturedStdout();
    return out.str();
}

// The merged-path lines of a log, in order.
std::string merged_lines(const std::string& log) {
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("- merged path ", 0) == 0) kept += line + "\n";
    return kept;
}

// A field walled in places by barrier blocks four levels high at level 0, which only their
// names open.
gateway_field::shape walled(int side, int names, int stacks) {
    gateway_field::shape f;
    f.side = side;
    f.barriers = 30;
    f.names = names;
    f.barrier_levels = 1;
    f.barrier_height = 4;
    f.stacks = stacks;
    return f;
}

class gateway_walks : public ::testing::Test {
  protected:
    lua_test_state L;
    void SetUp() override { blocklabel::clear_labels(); }
    void TearDown() override { blocklabel::clear_labels(); }
};

TEST_F(gateway_walks, TheSameWalksAndFileAsSearchingEveryPair) {
    gateway_field::shape a_few_names = walled(24, 4, 30);
    a_few_names.places = 3;
    gateway_field::shape many_names = a_few_names;
    many_names.side = 20;
    many_names.names = 14;
    many_names.barrier_levels = 2;
    many_names.barriers = 60;
    gateway_field::shape as_generated;
    as_generated.side = 28;
    const struct {
        const char* why;
        gateway_field::shape field;
        std::uint64_t seeds[3];
    } cases[] = {
        {"gates of four names, walls of barrier blocks", a_few_names, {1, 2, 3}},
        {"more than twelve names, so the cap applies too", many_names, {5, 8, 9}},
        {"stacks and barriers as a generated level holds them", as_generated, {1, 2, 4}},
    };
    std::size_t with_names = 0;
    for (const auto& c : cases)
        for (std::uint64_t seed : c.seeds) {
            SCOPED_TRACE(std::string(c.why) + ", seed " + std::to_string(seed));
            gateway_field::shape f = c.field;
            f.seed = seed;
            ref<area> a = gateway_field::make(L, f);
            CaptureStdout();
            const node_list nodes = scan(*a);
            std::vector<gateway::edge> merged;
            a->build_gateway_edges(nodes, merged);
            const std::string log = GetCapturedStdout();
            std::vector<gateway::edge> expected;
            std::string expected_log;
            pairwise_edges(*a, nodes, expected, expected_log);
            ASSERT_GT(expected.size(), 20u);
            EXPECT_EQ(merged.size(), expected.size());
            EXPECT_EQ(saved(nodes, merged), saved(nodes, expected));
            EXPECT_EQ(merged_lines(log), expected_log);
            for (const gateway::edge& e : expected) with_names += !e.reqs.empty();
        }
    EXPECT_GT(with_names, 20u) << "the fields hold walks that need barrier names";
}

// Whether each step of the walk moves to a tile beside the one before.
bool steps_to_neighbours(const std::vector<position>& walk) {
    for (std::size_t k = 1; k < walk.size(); ++k)
        if (std::fabs(walk[k][0] - walk[k - 1][0]) + std::fabs(walk[k][1] - walk[k - 1][1]) != 1)
            return false;
    return true;
}

TEST_F(gateway_walks, PastItsBoundsALargeAreaKeepsWholeWalksAndStops) {
    ref<area> a = gateway_field::make(L, walled(40, 3, 45));
    CaptureStdout();
    const node_list nodes = scan(*a);
    std::vector<gateway::edge> whole, fewest, cut;
    a->build_gateway_edges(nodes, whole);
    GetCapturedStdout();
    ASSERT_GT(whole.size(), 100u);

    // Past the searches' bound every pair is still joined under the same names, by a walk
    // of its flood between the same two tiles, never longer than the search's (here the
    // same length: every step costs 1).
    CaptureStdout();
    a->build_gateway_edges(nodes, fewest, gateway::walk_bounds{2000, 4'000'000});
    std::string log = GetCapturedStdout();
    EXPECT_NE(log.find("! area merge gateways warning: area ``field'' searched "),
              std::string::npos);
    EXPECT_NE(log.find(" on, a walk is the fewest steps its flood found"), std::string::npos);
    ASSERT_EQ(fewest.size(), whole.size());
    std::size_t other = 0;
    for (std::size_t k = 0; k < whole.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fewest[k].a.get(), whole[k].a.get());
        EXPECT_EQ(fewest[k].b.get(), whole[k].b.get());
        EXPECT_EQ(fewest[k].reqs, whole[k].reqs);
        EXPECT_EQ(fewest[k].steps.front(), whole[k].steps.front());
        EXPECT_EQ(fewest[k].steps.back(), whole[k].steps.back());
        EXPECT_TRUE(steps_to_neighbours(fewest[k].steps));
        EXPECT_LE(fewest[k].steps.size(), whole[k].steps.size());
        other += fewest[k].steps != whole[k].steps;
    }
    EXPECT_GT(other, 0u) << "some walks come from the floods";

    // Past the work bound the later pairs get no walk; the earlier ones are the same.
    CaptureStdout();
    a->build_gateway_edges(nodes, cut, gateway::walk_bounds{1'000'000, 20'000});
    log = GetCapturedStdout();
    EXPECT_NE(log.find("! area merge gateways warning: area ``field'' spent the 20000 tile "
                       "steps its walks may take; node "),
              std::string::npos)
        << log;
    ASSERT_GT(cut.size(), 0u);
    ASSERT_LT(cut.size(), whole.size());
    for (std::size_t k = 0; k < cut.size(); ++k) EXPECT_EQ(cut[k].steps, whole[k].steps);
}

}  // namespace
