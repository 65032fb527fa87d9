// The walks of an area's gateway merge: on random fields of stacks and barriers they are, byte
// for byte in the saved map and line for line in the log, those of the plain merge that
// searched every pair of nodes under every set of names in turn, on any number of threads
// and however much the searches expand; past a limit no walk is kept at all, and the area
// leaves the map.
#include <gtest/gtest.h>

#include <sstream>

#include "support/gateway_field.h"
#include "support/gateway_pairwise.h"
#include "terrain/label_table.h"

namespace {

using gateway_pairwise::node_list;
using gateway_pairwise::pairwise_edges;
using gateway_pairwise::saved;
using gateway_pairwise::scan;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The merged-path lines of a log, in order, with the line that counts those not listed.
std::string merged_lines(const std::string& log) {
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("- merged path", 0) == 0) kept += line + "\n";
    return kept;
}

// The lines a merge writes of all its merged paths: the first few, then their count.
std::string shown_lines(const std::string& all) {
    std::istringstream in(all);
    std::string line, kept;
    std::size_t count = 0;
    while (std::getline(in, line))
        if (count++ < gateway::merged_path_lines_shown) kept += line + "\n";
    if (count > gateway::merged_path_lines_shown)
        kept += "- merged path: " + std::to_string(count - gateway::merged_path_lines_shown) +
                " more paths merged, not listed\n";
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
    // Mostly open ground with many places: the searches expand far more tile nodes than the
    // million after which walks were once cut short.
    gateway_field::shape open_field = walled(64, 3, 8);
    open_field.places = 60;
    const struct {
        const char* why;
        gateway_field::shape field;
        std::uint64_t seeds[3];
        unsigned threads;
        std::size_t expands_more_than;
    } cases[] = {
        {"gates of four names, walls of barrier blocks", a_few_names, {1, 2, 3}, 1, 0},
        {"more than twelve names, so the cap applies too", many_names, {5, 8, 9}, 3, 0},
        {"stacks and barriers as a generated level holds them", as_generated, {1, 2, 4}, 0, 0},
        {"an open field of 60 places, far past a million tiles expanded",
         open_field,
         {1, 0, 0},
         8,
         1'000'000},
    };
    std::size_t with_names = 0;
    for (const auto& c : cases)
        for (std::uint64_t seed : c.seeds) {
            if (seed == 0) continue;
            SCOPED_TRACE(std::string(c.why) + ", seed " + std::to_string(seed));
            gateway_field::shape f = c.field;
            f.seed = seed;
            ref<area> a = gateway_field::make(L, f);
            CaptureStdout();
            const node_list nodes = scan(*a);
            std::vector<gateway::edge> merged;
            const gateway::walk_result result =
                a->build_gateway_edges(nodes, merged, gateway::walk_limits(), c.threads);
            const std::string log = GetCapturedStdout();
            std::vector<gateway::edge> expected;
            std::string expected_log;
            pairwise_edges(*a, nodes, expected, expected_log);
            ASSERT_GT(expected.size(), 20u);
            ASSERT_TRUE(result.complete);
            EXPECT_EQ(result.walks, expected.size());
            EXPECT_GT(result.expanded, c.expands_more_than);
            EXPECT_EQ(merged.size(), expected.size());
            EXPECT_EQ(saved(nodes, merged), saved(nodes, expected));
            EXPECT_EQ(merged_lines(log), shown_lines(expected_log));
            for (const gateway::edge& e : expected) with_names += !e.reqs.empty();
        }
    EXPECT_GT(with_names, 20u) << "the fields hold walks that need barrier names";
}

// The walks of an area whose searches need more than the limits allow are not kept at all:
// the merge says which limit it passed, and the map keeps nothing of the area, no node and
// no edge, only the other areas' nodes.
TEST_F(gateway_walks, PastALimitNoWalkIsKeptAndTheAreaLeavesTheMap) {
    ref<area> a = gateway_field::make(L, walled(40, 3, 45));
    CaptureStdout();
    const node_list nodes = scan(*a);
    std::vector<gateway::edge> whole;
    const gateway::walk_result all = a->build_gateway_edges(nodes, whole);
    GetCapturedStdout();
    ASSERT_TRUE(all.complete);
    ASSERT_GT(whole.size(), 100u);
    const struct {
        const char* why;
        gateway::walk_limits limits;
        const char* line;
    } cases[] = {
        {"one step fewer than the walks hold",
         {all.steps - 1, all.expanded},
         "* area merge gateways fatal: the walks of area ``field'' hold more than "},
        {"one tile node fewer than the searches expand",
         {all.steps, all.expanded - 1},
         "* area merge gateways fatal: the walk searches of area ``field'' expand more than "},
    };
    ref<gateway::node> other = mkref(new gateway::node);
    other->init(gateway::node::dest, "elsewhere", {}, "other", {}, "", north);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        gateway::map m;
        m.replace({nodes.front(), other}, {whole.front()});
        CaptureStdout();
        EXPECT_FALSE(a->merge_gateways(m, c.limits));
        const std::string log = GetCapturedStdout();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_NE(log.find("; the area's files are still written, and routes to, from and through the "
                           "area are dropped from the gateway graph until a save of it is "
                           "accepted\n"),
                  std::string::npos);
        EXPECT_EQ(merged_lines(log), "");
        ASSERT_EQ(m.nodes().size(), 1u);
        EXPECT_EQ(m.nodes()[0].get(), other.get());
        EXPECT_EQ(m.edges().size(), 0u);
    }
    // At the limits themselves every walk is kept.
    gateway::map m;
    CaptureStdout();
    EXPECT_TRUE(a->merge_gateways(m, {all.steps, all.expanded}));
    GetCapturedStdout();
    EXPECT_EQ(m.edges().size(), whole.size());
}

}  // namespace
