// The area's share of the gateway graph: side scans and their runs, link and dest places,
// the subsets of barrier names, and the walks joining the nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/lua_test_state.h"
#include "terrain/blockgrid_fixture.h"
#include "terrain/label_table.h"
#include "world/area.h"
#include "world/powerset.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using v3 = vecco<double, 3>;
using node_list = std::vector<ref<gateway::node>>;

// A flat 6 by 6 meadow (tiles 0 to 4 are walked) beside "wood" to the east and "hills" to
// the north, with a "stone" terrain that tops it nowhere until a test lowers it.
class area_gateways : public ::testing::Test {
  protected:
    lua_test_state L;
    ref<area> a;

    void SetUp() override {
        blocklabel::clear_labels();
        a = mkref(new area);
        a->init(nullptr, "meadow", vecco<int, 2>(6, 6));
        a->set_neighbour(east, "wood");
        a->set_neighbour(north, "hills");
        a->set_world_offset(v3(100.0, 0.0, 0.0));
        add_terrain("meadow", "{}");
        add_terrain("stone", "{step_factor = 0.5}");
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) a->set_altitude("stone", x, y, 5);
    }
    void TearDown() override { blocklabel::clear_labels(); }

    void add_terrain(const std::string& name, const std::string& description) {
        L.push(description);
        ref<terrain> t = generate_terrain(a.get(), name, 6, 6, L);
        lua_pop(L.get(), 1);
        a->add_terrain(t);
    }
    node_list scan(int side) {
        node_list nodes;
        a->scan_side_gateways(side, nodes);
        return nodes;
    }
    static std::vector<v3> positions(const node_list& nodes) {
        std::vector<v3> p;
        for (const ref<gateway::node>& n : nodes) p.push_back(n->p);
        return p;
    }
};

TEST_F(area_gateways, AnOpenSideGivesOneLinkNodeAtTheMiddle) {
    const node_list nodes = scan(north);
    ASSERT_EQ(nodes.size(), 1u);
    const gateway::node& n = *nodes[0];
    EXPECT_EQ(n.type, gateway::node::link);
    EXPECT_EQ(n.name, "");
    EXPECT_EQ(n.p, v3(2.5, 0.5, 0.0));
    EXPECT_EQ(n.parent_area, "meadow");
    EXPECT_EQ(n.wp, v3(100.0, 0.0, 0.0));
    EXPECT_EQ(n.neighbour, "hills");
    EXPECT_EQ(n.side, north);
    // The far sides lie on the last walked row and column.
    EXPECT_EQ(positions(scan(east)), std::vector<v3>{v3(4.5, 2.5, 0.0)});
    EXPECT_EQ(positions(scan(south)), std::vector<v3>{v3(2.5, 4.5, 0.0)});
    EXPECT_EQ(scan(south)[0]->neighbour, "");
}

TEST_F(area_gateways, RunsSplitAtImpassableTiles) {
    // A step of 3 at (2, 0) cuts the north side in two; the last run ends with the side.
    a->set_altitude("meadow", 2, 0, -3);
    // The first of two tiles equally near the centroid takes the node.
    EXPECT_EQ(positions(scan(north)), (std::vector<v3>{v3(0.5, 0.5, 0.0), v3(3.5, 0.5, 0.0)}));
    // Ground more than 1.25 from altitude 0 is never passable for the scan, even level ground.
    for (int x = 0; x < 6; ++x) a->set_altitude("meadow", x, 0, -1.5);
    EXPECT_TRUE(scan(north).empty());
}

TEST_F(area_gateways, TheTileOfSmallestStepFactorTakesTheNode) {
    a->set_altitude("stone", 4, 4, -0.25);
    const node_list nodes = scan(east);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->p, v3(4.5, 4.5, -0.25)) << "at the end of the run, for its factor";
}

TEST(area_gateways_size, NarrowAreasScanOneTileOrNone) {
    lua_test_state L;
    for (int width : {1, 2}) {
        ref<area> a = mkref(new area);
        a->init(nullptr, "strip", vecco<int, 2>(width, 4));
        node_list nodes;
        a->scan_side_gateways(north, nodes);
        EXPECT_EQ(nodes.size(), std::size_t(width - 1)) << "width " << width;
    }
}

TEST_F(area_gateways, PlacesGiveLinkAndDestNodes) {
    const struct {
        const char* why;
        const char* name;
        std::vector<v3> tiles;
        gateway::node::types type;
        int side;
    } cases[] = {
        {"a link place on the west column", "link", {v3(0.5, 2, 0)}, gateway::node::link, west},
        {"a longer name beginning with link counts",
         "linkage",
         {v3(4.5, 3, 0)},
         gateway::node::link,
         east},
        {"the last border point decides; corners count for west or east",
         "link_a",
         {v3(2, 0, 0), v3(0, 4, 0)},
         gateway::node::link,
         west},
        {"a link place off the border is a dest node named link",
         "link",
         {v3(2, 2, 0)},
         gateway::node::dest,
         north},
        {"a name shorter than four letters is a dest",
         "lin",
         {v3(0, 2, 0)},
         gateway::node::dest,
         north},
        {"any other place is a dest", "well", {v3(2, 4, 0)}, gateway::node::dest, north},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ref<place> pl = mkref(new place);
        pl->init(c.name);
        for (const v3& t : c.tiles) pl->set_tile(t, true);
        a->places = {pl};
        node_list nodes;
        CaptureStdout();
        a->scan_places(nodes);
        const std::string log = GetCapturedStdout();
        ASSERT_EQ(nodes.size(), 1u);
        const gateway::node& n = *nodes[0];
        EXPECT_EQ(n.type, c.type);
        EXPECT_EQ(n.side, c.side);
        EXPECT_EQ(n.p, pl->get_central_tile());
        EXPECT_EQ(n.wp, v3(100.0, 0.0, 0.0));
        if (c.type == gateway::node::dest) {
            EXPECT_EQ(n.name, std::string(c.name));
            EXPECT_EQ(n.neighbour, "");
            EXPECT_EQ(log,
                      "- area scan places: dest node " + std::string(c.name) + " on area meadow\n");
        } else {
            EXPECT_EQ(n.name, "");
            EXPECT_EQ(n.neighbour, a->neighbours[c.side]);
            EXPECT_EQ(log, "- area scan places: area link: " + std::to_string(c.side) + " vs " +
                               std::string(c.name) + " on area meadow\n");
        }
    }
}

// The subsets as the recursive definition makes them: for each element, the subsets of the
// rest, with and without it.
std::set<std::set<int>> recursive_powerset(const std::set<int>& s) {
    if (s.empty()) return {{}};
    std::set<std::set<int>> result;
    for (int e : s) {
        std::set<int> rest = s;
        rest.erase(e);
        for (std::set<int> sub : recursive_powerset(rest)) {
            result.insert(sub);
            sub.insert(e);
            result.insert(sub);
        }
    }
    return result;
}

TEST(powerset, BitMasksMakeTheSameSubsetsAsTheRecursion) {
    std::set<int> s;
    for (int k = 0; k <= 6; ++k) {
        EXPECT_EQ(powerset(s), recursive_powerset(s)) << k << " elements";
        s.insert(k * 3);
    }
    std::set<int> twelve;
    for (int k = 0; k < 12; ++k) twelve.insert(k);
    const auto subsets = powerset(twelve);
    EXPECT_EQ(subsets.size(), 4096u);
    EXPECT_TRUE(subsets.begin()->empty());
}

class area_gateway_walks : public area_gateways {
  protected:
    ref<blockgrid> grid;
    gateway::map m;

    // A wall along x = 2 with a door at (2, 2) that "key" opens; the north side is walled.
    void SetUp() override {
        area_gateways::SetUp();
        grid = make_grid(L, "{rock = {}}", 6, 6);
        for (int y = 0; y < 5; ++y)
            if (y != 2) put(*grid, 2, y, {"rock", "rock", "rock", "rock"});
        a->add_blockgrid(grid);
        for (int x = 0; x < 6; ++x) a->set_altitude("meadow", x, 0, -3);
        a->refresh_physics();
        for (int level = 0; level < 4; ++level)
            a->block_surface->inc_barrier(2, 2, level, "door", "key");
    }
    std::string merge() {
        CaptureStdout();
        a->merge_gateways(m);
        return GetCapturedStdout();
    }
};

TEST_F(area_gateway_walks, EachPairGetsItsWalkWithTheFewestNames) {
    const std::string log = merge();
    // east (4.5, 2.5), south (0.5, 4.5) and (3.5, 4.5) with the wall between them, west.
    ASSERT_EQ(m.nodes().size(), 4u);
    EXPECT_EQ(m.nodes()[0]->side, east);
    EXPECT_EQ(m.nodes()[1]->p, v3(0.5, 4.5, 0.0));
    EXPECT_EQ(m.nodes()[2]->p, v3(3.5, 4.5, 0.0));
    EXPECT_EQ(m.nodes()[3]->side, west);
    // Pairs on one side of the wall need nothing; pairs across it need the key.
    std::map<std::pair<int, int>, std::set<std::string>> reqs;
    for (const gateway::edge& e : m.edges()) {
        const auto index = [&](const ref<gateway::node>& n) {
            return int(std::find_if(m.nodes().begin(), m.nodes().end(),
                                    [&](const auto& x) { return x.get() == n.get(); }) -
                       m.nodes().begin());
        };
        reqs[{index(e.a), index(e.b)}] = e.reqs;
        EXPECT_EQ(e.steps.front(), e.a->p);
        EXPECT_EQ(e.steps.back(), e.b->p);
    }
    const std::set<std::string> key{"key"};
    EXPECT_EQ(reqs, (std::map<std::pair<int, int>, std::set<std::string>>{{{0, 1}, key},
                                                                          {{0, 2}, {}},
                                                                          {{0, 3}, key},
                                                                          {{1, 2}, key},
                                                                          {{1, 3}, {}},
                                                                          {{2, 3}, key}}));
    // A link node's empty name leaves a blank before its parenthesis.
    EXPECT_NE(log.find("- merged path  (4.5,2.5,0) to  (0.5,4.5,0) in "), std::string::npos) << log;
    EXPECT_EQ(log.rfind("- area merge gateways: merging...\n", 0), 0u);
}

TEST_F(area_gateway_walks, APairNoSubsetJoinsGetsNoEdge) {
    // The door shut for good: no name opens it.
    put(*grid, 2, 2, {"rock", "rock", "rock", "rock"});
    a->refresh_physics();
    merge();
    for (const gateway::edge& e : m.edges())
        EXPECT_EQ((e.a->p[0] < 2), (e.b->p[0] < 2)) << "no walk crosses the wall";
    EXPECT_EQ(m.edges().size(), 2u);
}

TEST_F(area_gateway_walks, TooManyNamesAreCappedWithAWarning) {
    for (int i = 0; i < 14; ++i)
        a->block_surface->inc_barrier(4, 4, 4 + i, "bar", "n" + std::to_string(100 + i));
    const std::string log = merge();
    EXPECT_NE(log.find("! area merge gateways warning: area ``meadow'' has 15 barrier names; "
                       "walks are searched with the first 12 only"),
              std::string::npos)
        << log;
}

}  // namespace
