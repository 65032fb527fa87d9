// The gateway graph: its file (layout, round trip, shared nodes, hostile bytes), merging of
// nodes and area shares, and routing across it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "util/filehelp.h"
#include "world/gateway.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using v3 = vecco<double, 3>;
using gateway::node;

// Every node gets the same wp of (10, 20, 0), which the round trip checks on a loaded node; the
// neighbour and side default to none and north, as dest nodes use them.
ref<node> make_node(node::types type, const std::string& name, v3 p, const std::string& area,
                    const std::string& neighbour = "", area_sides side = north) {
    ref<node> n = mkref(new node);
    n->init(type, name, p, area, v3(10.0, 20.0, 0.0), neighbour, side);
    return n;
}

// The walk holds steps points (i, 0, 0) for i from 0, so steps = 0 gives the empty walk of a
// border link. The routing tests treat a walk's length as its cost: walks of 5, 0 and 5 (total 10)
// beat a direct 11 but lose to a direct 9.
gateway::edge make_edge(const ref<node>& a, const ref<node>& b, std::size_t steps,
                        std::set<std::string> reqs = {}) {
    gateway::edge e;
    std::vector<v3> walk;
    for (std::size_t i = 0; i < steps; ++i) walk.push_back(v3(double(i), 0.0, 0.0));
    e.init(a, b, walk, reqs);
    return e;
}

std::string saved(gateway::map& m) {
    std::ostringstream out;
    CaptureStdout();
    m.save(out);
    GetCapturedStdout();
    return out.str();
}

// Returns what load printed, not the map, so tests can match the exact summary line or the fatal
// prefix.
std::string load(gateway::map& m, const std::string& bytes) {
    std::istringstream in(bytes);
    CaptureStdout();
    m.load(in);
    return GetCapturedStdout();
}

// Two areas: a dest "well" and an east link in "meadow", a west link and a dest "hut" in
// "wood"; walks inside each area, the border link between them, a gated walk in the wood.
class gateway_graph : public ::testing::Test {
  protected:
    gateway::map m;
    // After SetUp the nodes stand in the order well, meadow_east, wood_west, hut, shed, and the
    // tests index nodes() by that order.
    ref<node> well = make_node(node::dest, "well", {3.5, 3.5, 0}, "meadow");
    // The two link nodes face each other across the border, east against west, with empty names,
    // so routes list them as "meadow:" and "wood:".
    ref<node> meadow_east = make_node(node::link, "", {8.5, 4.5, 0}, "meadow", "wood", east);
    ref<node> wood_west = make_node(node::link, "", {0.5, 4.5, 0}, "wood", "meadow", west);
    ref<node> hut = make_node(node::dest, "hut", {5.5, 5.5, -1}, "wood");
    ref<node> shed = make_node(node::dest, "shed", {2.5, 7.5, 0}, "wood");

    // Edges end up as the meadow walk (0), the border link the wood's merge makes from wood_west
    // to meadow_east (1), the gated walk from wood_west to hut (2), and shed to wood_west (3).
    void SetUp() override {
        CaptureStdout();
        m.merge_area_map("meadow", {well, meadow_east}, {make_edge(well, meadow_east, 6)});
        m.merge_area_map(
            "wood", {wood_west, hut, shed},
            {make_edge(wood_west, hut, 7, {"gate", "door"}), make_edge(shed, wood_west, 4)});
        GetCapturedStdout();
    }
};

TEST(gateway_file, EmptyMapIsEightZeroBytes) {
    gateway::map m;
    // The file is a 4-byte node count, the nodes, a 4-byte edge count and the edges, so with
    // neither nodes nor edges only the two zero counts remain.
    EXPECT_EQ(saved(m), std::string(8, '\0'));
    EXPECT_EQ(load(m, std::string(8, '\0')), "- gateway map load: loaded 0 nodes, 0 edges\n");
    EXPECT_TRUE(m.nodes().empty());
    EXPECT_TRUE(m.edges().empty());
}

TEST_F(gateway_graph, RoundTripIsByteIdenticalAndSharesNodes) {
    const std::string bytes = saved(m);
    gateway::map loaded;
    EXPECT_EQ(load(loaded, bytes), "- gateway map load: loaded 5 nodes, 4 edges\n");
    // Saving the loaded map must give the same bytes, so load keeps every field and the order of
    // both nodes and edges.
    EXPECT_EQ(saved(loaded), bytes);
    ASSERT_EQ(loaded.edges().size(), 4u);
    // The border link and the gated walk both end at the wood's west node: one object.
    EXPECT_EQ(loaded.edges()[1].a.get(), loaded.edges()[2].a.get());
    // The file stores edge ends as node indices (5 is one past the 5 nodes in the hostile cases),
    // and load resolves them to the very objects held in nodes().
    EXPECT_EQ(loaded.edges()[1].a.get(), loaded.nodes()[2].get());
    EXPECT_EQ(loaded.nodes()[3]->name, "hut");
    EXPECT_EQ(loaded.nodes()[3]->p, v3(5.5, 5.5, -1.0));
    EXPECT_EQ(loaded.nodes()[2]->side, west);
    EXPECT_EQ(loaded.nodes()[2]->neighbour, "meadow");
    EXPECT_EQ(loaded.nodes()[2]->wp, v3(10.0, 20.0, 0.0));
}

TEST_F(gateway_graph, RequirementNamesAreWrittenAscending) {
    const std::string bytes = saved(m);
    // The reqs set is sorted, so "door" is written before "gate" even though the edge was built
    // listing gate first.
    EXPECT_LT(bytes.find("door"), bytes.find("gate"));
}

TEST_F(gateway_graph, LoadingReplacesWhatTheMapHeld) {
    gateway::map other;
    load(other, std::string(8, '\0'));
    const std::string empty = saved(other);
    // Load discards the fixture's 5 nodes and 4 edges rather than adding the file's empty contents
    // to them.
    load(m, empty);
    EXPECT_TRUE(m.nodes().empty());
    EXPECT_TRUE(m.edges().empty());
}

TEST_F(gateway_graph, HostileFilesLeaveAnEmptyMapWithAReport) {
    const std::string good = saved(m);
    // Copies the good file and overwrites the 4 bytes at offset at with value as fput_int writes
    // it, so each case damages exactly one field.
    auto with_int_at = [&](std::size_t at, int value) {
        std::string bytes = good;
        std::ostringstream word;
        fput_int(word, value);
        bytes.replace(at, 4, word.str());
        return bytes;
    };
    // The edge count stands where a map of the same nodes and no edges ends.
    gateway::map nodes_only;
    nodes_only.replace(m.nodes(), {});
    // That map's file is the good file's prefix up to and including the edge count, its last 4
    // bytes; the first edge's two ends and its step count follow at edges_at + 4, + 8 and + 12.
    const std::size_t edges_at = saved(nodes_only).size() - 4;
    const struct {
        const char* why;
        std::string bytes;
    } cases[] = {
        {"a huge node count", with_int_at(0, 0x7fffffff)},
        {"a negative node count", with_int_at(0, -1)},
        {"a node name longer than the file", with_int_at(8, 1000000)},
        {"a negative name length", with_int_at(8, -5)},
        {"a huge edge count", with_int_at(edges_at, 0x7fffffff)},
        {"a negative edge count", with_int_at(edges_at, -3)},
        {"an edge end past the nodes", with_int_at(edges_at + 4, 5)},
        {"a negative edge end", with_int_at(edges_at + 8, -1)},
        {"a huge step count", with_int_at(edges_at + 12, 0x10000000)},
        {"a byte past the last edge", good + "x"},
        {"three stray bytes", std::string("abc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        gateway::map hostile;
        // The good load fills the map first, so finding it empty after the bad load shows that a
        // failure drops what was already held.
        load(hostile, good);
        const std::string log = load(hostile, c.bytes);
        // rfind from position 0 can only match at the start, so this checks that the log begins
        // with the fatal prefix.
        EXPECT_EQ(log.rfind("* gateway map load fatal:", 0), 0u) << log;
        EXPECT_TRUE(hostile.nodes().empty());
        EXPECT_TRUE(hostile.edges().empty());
    }
    // Every cut of the file is damaged too.
    for (std::size_t cut = 1; cut < good.size(); ++cut) {
        gateway::map hostile;
        const std::string log = load(hostile, good.substr(0, cut));
        ASSERT_EQ(log.rfind("* gateway map load fatal:", 0), 0u) << "cut at " << cut;
        ASSERT_TRUE(hostile.nodes().empty());
    }
}

TEST_F(gateway_graph, FindNodeAndEdge) {
    EXPECT_EQ(m.find_node("hut").get(), hut.get());
    // Link nodes have empty names: the empty name finds the first of them.
    EXPECT_EQ(m.find_node("").get(), meadow_east.get());
    EXPECT_FALSE(m.find_node("nowhere"));
    // find_edge ignores direction: the gated walk was stored from wood_west to hut and is found
    // either way, at index 2.
    EXPECT_EQ(m.find_edge(hut, wood_west), m.find_edge(wood_west, hut));
    EXPECT_EQ(m.find_edge(hut, wood_west), &m.edges()[2]);
    EXPECT_EQ(m.find_edge(well, hut), nullptr);
}

TEST(gateway_merge, MergeNodeLinksTheNearestOppositeNodeOfTheNeighbour) {
    gateway::map m;
    CaptureStdout();
    // Two west nodes of the wood at the same distance across the cancel axis: the first wins.
    const ref<node> first = make_node(node::link, "", {0.5, 12.5, -1}, "wood", "meadow", west);
    const ref<node> twin = make_node(node::link, "", {0.5, 8.5, -1}, "wood", "meadow", west);
    // Measured from the meadow link at y 10.5, first and twin are each 2 away along y and far is
    // 20 away, so far never wins.
    const ref<node> far = make_node(node::link, "", {0.5, 30.5, 0}, "wood", "meadow", west);
    // Faces east like the meadow node, so it is not opposite it; the dest node at the very same
    // point never links either.
    const ref<node> wrong_side = make_node(node::link, "", {0.5, 10.5, 0}, "wood", "meadow", east);
    const ref<node> dest = make_node(node::dest, "", {0.5, 10.5, 0}, "wood");
    for (const ref<node>& n : {first, twin, far, wrong_side, dest}) m.merge_node(n);
    EXPECT_TRUE(m.edges().empty()) << "no west node of the wood has a meadow east node to join";
    const ref<node> east_link = make_node(node::link, "", {47.5, 10.5, 0}, "meadow", "wood", east);
    m.merge_node(east_link);
    ASSERT_EQ(m.edges().size(), 1u);
    // The node being merged makes the link, so it is end a and the matched wood node is end b.
    EXPECT_EQ(m.edges()[0].a.get(), east_link.get());
    // (0, 2, -1) from both: x is ignored, and the first in list order keeps the link.
    EXPECT_EQ(m.edges()[0].b.get(), first.get());
    EXPECT_TRUE(m.edges()[0].steps.empty());
    // A dest node never links, nor a link node whose neighbour has no nodes.
    m.merge_node(make_node(node::dest, "well", {47.5, 10.5, 0}, "meadow", "wood", east));
    m.merge_node(make_node(node::link, "", {5.5, 0.5, 0}, "meadow", "hills", north));
    m.merge_node(make_node(node::link, "", {5.5, 0.5, 0}, "meadow", "", north));
    GetCapturedStdout();
    EXPECT_EQ(m.edges().size(), 1u);
    // Every merged node is kept, linked or not: the 5 wood nodes, the meadow east link and the
    // last three.
    EXPECT_EQ(m.nodes().size(), 9u);
}

TEST_F(gateway_graph, ReMergingReplacesTheAreasShare) {
    ASSERT_EQ(m.edges().size(), 4u);
    EXPECT_EQ(m.edges()[1].a.get(), wood_west.get()) << "the wood merged later and made the link";
    const ref<node> new_west = make_node(node::link, "", {0.5, 5.5, 0}, "wood", "meadow", west);
    const ref<node> new_hut = make_node(node::dest, "hut", {4.5, 4.5, 0}, "wood");
    CaptureStdout();
    // Re-merging the wood drops each wood node and every edge touching one, the border link
    // included, then links new_west to meadow_east afresh.
    m.merge_area_map("wood", {new_west, new_hut}, {make_edge(new_west, new_hut, 5)});
    GetCapturedStdout();
    ASSERT_EQ(m.nodes().size(), 4u);
    EXPECT_EQ(m.nodes()[0].get(), well.get());
    EXPECT_EQ(m.nodes()[1].get(), meadow_east.get());
    EXPECT_EQ(m.nodes()[2].get(), new_west.get());
    EXPECT_EQ(m.nodes()[3].get(), new_hut.get());
    ASSERT_EQ(m.edges().size(), 3u);
    EXPECT_EQ(m.edges()[0].b.get(), meadow_east.get());
    EXPECT_EQ(m.edges()[1].a.get(), new_west.get());
    EXPECT_EQ(m.edges()[1].b.get(), meadow_east.get());
    EXPECT_EQ(m.edges()[2].b.get(), new_hut.get());
}

std::vector<std::string> names_of(const std::vector<ref<node>>& route) {
    std::vector<std::string> names;
    // Link nodes have empty names, so they appear as their area followed by a bare colon.
    for (const ref<node>& n : route) names.push_back(n->parent_area + ":" + n->name);
    return names;
}

// A route lists every node from start to goal, both included, and may cross an edge against its
// stored direction: shed's walk is stored from shed to wood_west. A walk is usable only when the
// traveller's names include all of its requirements.
TEST_F(gateway_graph, Routing) {
    std::vector<ref<node>> route;
    const struct {
        const char* why;
        ref<node> from;
        ref<node> to;
        std::set<std::string> reqs;
        std::vector<std::string> expected;
    } cases[] = {
        {"start equal to goal is a route of one node", hut, hut, {}, {"wood:hut"}},
        {"across the border through both link nodes",
         well,
         shed,
         {},
         {"meadow:well", "meadow:", "wood:", "wood:shed"}},
        {"the gated walk needs both names", well, hut, {"gate"}, {}},
        {"a traveller with more names than the walk needs passes",
         well,
         hut,
         {"door", "gate", "key"},
         {"meadow:well", "meadow:", "wood:", "wood:hut"}},
        {"the same walk backwards",
         hut,
         well,
         {"door", "gate"},
         {"wood:hut", "wood:", "meadow:", "meadow:well"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // One vector serves every case; build_path replaces its contents, and an empty result
        // means there is no route.
        m.build_path(c.from, c.to, c.reqs, route);
        EXPECT_EQ(names_of(route), c.expected);
    }
}

TEST(gateway_route, BorderLinksCostNothingAndTheCheaperWalkWins) {
    gateway::map m;
    // a to d either through the border link b-c (walks 5 + 0 + 5) or a direct walk of 11.
    const ref<node> a = make_node(node::dest, "a", {0, 0, 0}, "x");
    const ref<node> b = make_node(node::dest, "b", {0, 0, 0}, "x");
    const ref<node> c = make_node(node::dest, "c", {0, 0, 0}, "y");
    const ref<node> d = make_node(node::dest, "d", {0, 0, 0}, "y");
    m.replace({a, b, c, d},
              {make_edge(a, d, 11), make_edge(a, b, 5), make_edge(b, c, 0), make_edge(c, d, 5)});
    std::vector<ref<node>> route;
    m.build_path(a, d, {}, route);
    EXPECT_EQ(names_of(route), (std::vector<std::string>{"x:a", "x:b", "y:c", "y:d"}));
    // Same nodes, new edges: the search must now see the direct walk at 9, which beats the 10
    // through the border.
    m.replace(m.nodes(),
              {make_edge(a, d, 9), make_edge(a, b, 5), make_edge(b, c, 0), make_edge(c, d, 5)});
    m.build_path(a, d, {}, route);
    EXPECT_EQ(names_of(route), (std::vector<std::string>{"x:a", "y:d"}));
}

TEST(gateway_route, UnreachableGoalGivesNoRoute) {
    gateway::map m;
    const ref<node> a = make_node(node::dest, "a", {0, 0, 0}, "x");
    const ref<node> b = make_node(node::dest, "b", {1, 0, 0}, "x");
    const ref<node> island = make_node(node::dest, "island", {2, 0, 0}, "x");
    m.replace({a, b, island}, {make_edge(a, b, 2)});
    // The route starts non-empty, so the test shows that build_path clears it when the goal has no
    // edge.
    std::vector<ref<node>> route{a};
    m.build_path(a, island, {}, route);
    EXPECT_TRUE(route.empty());
}

// The map keeps its adjacency index between searches: each way the edges change must reach
// the next search, after a search has already made the index.
TEST_F(gateway_graph, RoutingSeesEveryChangeOfTheEdges) {
    std::vector<ref<node>> route;
    const std::vector<std::string> well_to_shed{"meadow:well", "meadow:", "wood:", "wood:shed"};
    m.build_path(well, shed, {}, route);
    ASSERT_EQ(names_of(route), well_to_shed);

    // A merge whose new link node makes the only border link: the old one goes with the wood.
    const ref<node> cabin = make_node(node::dest, "cabin", {3.5, 3.5, 0}, "hills");
    // Faces west into the wood, which has no east link in the map yet, so merging the hills makes
    // no border link.
    const ref<node> hills_west = make_node(node::link, "", {0.5, 3.5, 0}, "hills", "wood", west);
    // wood_east is only made here and enters the map with the wood's re-merge below.
    const ref<node> wood_east = make_node(node::link, "", {8.5, 3.5, 0}, "wood", "hills", east);
    CaptureStdout();
    m.merge_area_map("hills", {hills_west, cabin}, {make_edge(hills_west, cabin, 3)});
    GetCapturedStdout();
    m.build_path(well, cabin, {}, route);
    EXPECT_TRUE(route.empty()) << "the wood has no east link yet";
    CaptureStdout();
    // The new wood share has no hut and no gated walk; wood_west relinks to meadow_east and
    // wood_east to hills_west.
    m.merge_area_map("wood", {wood_west, wood_east, shed},
                     {make_edge(wood_west, wood_east, 8), make_edge(shed, wood_west, 4)});
    GetCapturedStdout();
    // The route crosses the wood through the 8-point walk between its two links.
    m.build_path(well, cabin, {}, route);
    EXPECT_EQ(names_of(route), (std::vector<std::string>{"meadow:well", "meadow:", "wood:", "wood:",
                                                         "hills:", "hills:cabin"}));
    m.build_path(hut, well, {"door", "gate"}, route);
    EXPECT_TRUE(route.empty()) << "the hut left the wood with its walk";

    // A reload replaces every node object: the old handles are no longer in the graph, and
    // the loaded nodes route as the saved ones did.
    gateway::map small;
    CaptureStdout();
    // small holds only the meadow, so its file has two nodes and one walk.
    small.merge_area_map("meadow", {well, meadow_east}, {make_edge(well, meadow_east, 6)});
    GetCapturedStdout();
    load(m, saved(small));
    m.build_path(well, shed, {}, route);
    EXPECT_TRUE(route.empty());
    const ref<node> loaded_well = m.find_node("well");
    const ref<node> loaded_east = m.nodes()[1];
    m.build_path(loaded_well, loaded_east, {}, route);
    EXPECT_EQ(names_of(route), (std::vector<std::string>{"meadow:well", "meadow:"}));

    m.clear();
    m.build_path(loaded_well, loaded_east, {}, route);
    EXPECT_TRUE(route.empty()) << "a cleared map has no edges";
}

TEST(gateway_node, StreamsAsAreaTypeNameAndPosition) {
    std::ostringstream out;
    // A node streams as area:type:name:(x,y,z), with the type as its number, 1 for dest.
    out << make_node(node::dest, "well", {3.5, 2, -0.25}, "meadow");
    EXPECT_EQ(out.str(), "meadow:1:well:(3.5,2,-0.25)");
}

}  // namespace
