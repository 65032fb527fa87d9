// Routes across areas and gateway nodes from Lua: legs of world_build_path over a graph the
// test lays out, the node lookups, and end to end two neighbouring areas saved, the world
// saved and reopened, and a route from a place in one to a place in the other.
#include <gtest/gtest.h>

#include "game_api_fixture.h"
#include "terrain/label_table.h"

namespace {

using lines = std::vector<std::string>;
using v3 = vecco<double, 3>;

// Builds gateway graphs by hand in the current world and reads routes back through Lua, with
// labels cleared before and after each test so none carries over.
class api_paths : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        blocklabel::clear_labels();
        // Each leg as "area: x,y,z x,y,z ..." and the legs joined by " | ".
        run_lua(
            "function legs(r) if r == nil then return 'nil' end local t = {}"
            " for i, leg in ipairs(r) do local s = {}"
            " for j, p in ipairs(leg.steps) do s[j] = p.x .. ',' .. p.y .. ',' .. p.z end"
            " t[i] = leg.area .. ': ' .. table.concat(s, ' ') end"
            " return table.concat(t, ' | ') end");
    }
    void TearDown() override {
        blocklabel::clear_labels();
        game_api_fixture::TearDown();
    }

    // The gateway map takes whole node and edge lists, so adding one node copies the current
    // nodes, appends, and passes the edges back unchanged; the world must already be open.
    ref<gateway::node> add_node(gateway::node::types type, const std::string& name,
                                const std::string& area_name, v3 p) {
        ref<gateway::node> n = mkref(new gateway::node);
        // Every node gets the waypoint (1, 2, 3) and north, which NodeLookups reads back as the
        // digits 123.
        n->init(type, name, p, area_name, v3(1.0, 2.0, 3.0), "", north);
        gateway::map& g = cur_world->gateways;
        std::vector<ref<gateway::node>> nodes = g.nodes();
        nodes.push_back(n);
        g.replace(std::move(nodes), g.edges());
        return n;
    }
    // Uses the same copy, append and replace as add_node; reqs names what a walker must hold to
    // use the edge.
    void add_edge(const ref<gateway::node>& a, const ref<gateway::node>& b, std::vector<v3> steps,
                  std::set<std::string> reqs = {}) {
        gateway::map& g = cur_world->gateways;
        std::vector<gateway::edge> edges = g.edges();
        edges.emplace_back();
        edges.back().init(a, b, steps, reqs);
        g.replace(g.nodes(), std::move(edges));
    }
};

TEST_F(api_paths, LegsOfARoute) {
    lines_of("open_world()");
    // a1, a2 and a3 lie in area A, b1 and b2 in B; a2 to b1 is the border crossing, and its empty
    // step list adds no steps to either leg.
    const auto a1 = add_node(gateway::node::dest, "a1", "A", {0, 0, 0});
    const auto a2 = add_node(gateway::node::link, "", "A", {4, 0, 0});
    const auto b1 = add_node(gateway::node::link, "", "B", {0, 0, 0});
    const auto b2 = add_node(gateway::node::dest, "b2", "B", {2, 0, 0});
    const auto a3 = add_node(gateway::node::dest, "a3", "A", {9, 9, 0});
    add_edge(a1, a2, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    add_edge(a2, b1, {});
    add_edge(b2, b1, {{2, 0, 0}, {1, 0, 0}, {0, 0, 0}});
    // The only edge to a3 needs "key", so a1 to a3 succeeds only when that list is given.
    add_edge(a1, a3, {{0, 0, 0}, {9, 9, 0}}, {"key"});
    const struct {
        const char* why;
        const char* call;
        const char* legs;
    } cases[] = {
        {"five steps in the edge's order from its first end", "world_build_path('a1', '')",
         "A: 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0"},
        {"across the border: two legs, steps counted from 1 in each",
         "world_build_path('a1', 'b2')", "A: 0,0,0 1,0,0 2,0,0 3,0,0 4,0,0 | B: 0,0,0 1,0,0 2,0,0"},
        {"backwards the steps are reversed", "world_build_path('b2', 'a1')",
         "B: 2,0,0 1,0,0 0,0,0 | A: 4,0,0 3,0,0 2,0,0 1,0,0 0,0,0"},
        {"a route of one node is an empty table", "world_build_path('b2', 'b2')", ""},
        {"the gated walk needs its name", "world_build_path('a1', 'a3', {'key'})",
         "A: 0,0,0 9,9,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(text_of(std::string("legs(") + c.call + ")"), c.legs);
    }
    // Drops the lines the cases logged so the next checks see only their own.
    take_log();
    EXPECT_EQ(lines_of("r = world_build_path('b2', 'b2')"), lines{});
    EXPECT_EQ(lines_of("r = world_build_path()"),
              (lines{"! script world build path warning: from node not specified",
                     "! script world build path warning: to node not specified"}))
        << "the empty name finds the first link node at both ends";
    // With no names the call still returns a table, and a route of one node has no legs.
    EXPECT_EQ(text_of("legs(world_build_path())"), "");
    // Without the key the gated edge is closed and no other way leads to a3.
    EXPECT_EQ(lines_of("r = world_build_path('a1', 'a3')"),
              (lines{"* script world build path fatal: can't build a path from ``a1'' to "
                     "``a3''"}));
    EXPECT_EQ(lines_of("r = world_build_path('x', 'a1')"),
              (lines{"* script world build path fatal: can't find from node ``x''"}));
    EXPECT_EQ(lines_of("r = world_build_path('a1', 'y')"),
              (lines{"* script world build path fatal: can't find to node ``y''"}));

    // The requirement list is read after the warnings and both lookups: a missing node ends
    // the call before a bad element of the list is noticed.
    const std::string bad_element =
        "! luahelp getstrings warning: encountered non-string element, skipping";
    // These cases show the order of checks: the from name, then the to name, then the list, with
    // the warning for an empty name given as each end is read.
    const struct {
        const char* call;
        lines log;
    } in_order[] = {
        {"world_build_path('x', 'a1', {true})",
         {"* script world build path fatal: can't find from node ``x''"}},
        {"world_build_path('a1', 'y', {true})",
         {"* script world build path fatal: can't find to node ``y''"}},
        {"world_build_path('', 'y', {true})",
         {"! script world build path warning: from node not specified",
          "* script world build path fatal: can't find to node ``y''"}},
        {"world_build_path('a1', '', {true})",
         {"! script world build path warning: to node not specified", bad_element}},
        {"world_build_path('b2', 'b2', {true})", {bad_element}},
    };
    for (const auto& c : in_order)
        EXPECT_EQ(lines_of(std::string("r = ") + c.call), c.log) << c.call;
}

TEST_F(api_paths, NodeLookups) {
    lines_of("open_world()");
    add_node(gateway::node::dest, "well", "meadow", {3.5, 4.5, -1});
    // world_get_node returns four values: the area, then the x, y and z of the node's position.
    EXPECT_EQ(text_of("select('#', world_get_node('well'))"), "4");
    run_lua("area, x, y, z = world_get_node('well')");
    EXPECT_EQ(text_of("area .. ' ' .. x .. ' ' .. y .. ' ' .. z"), "meadow 3.5 4.5 -1");
    run_lua("n = get_place_node('well')");
    // Concatenation turns 3.5, 4.5, -1 and the waypoint 1, 2, 3 into one string, so each field is
    // checked by its place in the text.
    EXPECT_EQ(text_of("n.name .. n.parent_area .. n.p_x .. n.p_y .. n.p_z .. n.wp_x .. n.wp_y .. "
                      "n.wp_z"),
              "wellmeadow3.54.5-1123");
    EXPECT_EQ(text_of("n.p"), "nil") << "flat fields, no nested tables";
    // A name with a zero byte comes back whole, as get_places and detect_place give it.
    add_node(gateway::node::dest, std::string("we\0ll", 5), "meadow", {1, 1, 0});
    EXPECT_EQ(text_of("#get_place_node('we\\0ll').name"), "5");
    // world_get_node shares the missing-node line of world_build_path.
    EXPECT_EQ(lines_of("world_get_node('nowhere')"),
              (lines{"* script world build path fatal: can't find from node ``nowhere''"}));
    EXPECT_EQ(lines_of("get_place_node('nowhere')"),
              (lines{"* script get place area fatal: can't find place ``nowhere'' in gateway "
                     "map"}));
}

TEST_F(api_paths, WithoutAWorldNothingIsTouched) {
    // Failing bindings must leave the Lua stack as they found it.
    const int top = lua_gettop(L);
    EXPECT_EQ(lines_of("r = world_build_path('a', 'b')"),
              (lines{"* script world build path fatal: no world"}));
    EXPECT_EQ(lines_of("world_get_node('a')"), (lines{"* script world get node fatal: no world"}));
    EXPECT_EQ(lines_of("get_place_node('a')"), (lines{"* script get place node fatal: no world"}));
    EXPECT_EQ(lua_gettop(L), top);
}

// Each area joins its neighbour on the facing side, and each place is set on one tile, at (2, 2)
// and (5, 3).
TEST_F(api_paths, NeighbouringAreasSavedAndReopened) {
    // Two 8 by 6 areas side by side, the meadow west of the wood, each with a place.
    lines_of(
        "open_world()"
        " open_area('meadow', 8, 6) add_terrain('meadow', 'grass', {})"
        " last_terrain_added('meadow') set_area_neighbour('meadow', 'e', 'wood')"
        " add_place('meadow', 'well') set_place_tile('meadow', 'well', 2, 2, 0, true)"
        " open_area('wood', 8, 6) add_terrain('wood', 'moss', {})"
        " last_terrain_added('wood') set_area_neighbour('wood', 'w', 'meadow')"
        " add_place('wood', 'hut') set_place_tile('wood', 'hut', 5, 3, 0, true)"
        " area_save('meadow') area_save('wood') world_save()");
    // The world save writes the gateway map that the reopen below reads.
    ASSERT_TRUE(std::filesystem::exists(folder.path() / "world/gateways.dat"));
    const std::string before = folder.read("world/gateways.dat");
    lines_of("close_world() open_world()");
    // Two areas, each with four side nodes and one place node, give 10 once reopened.
    ASSERT_EQ(cur_world->gateways.nodes().size(), 10u);  // four sides and a place each
    // The meadow leg runs east from the well's tile centre to x 6.5, not into column 7, and the
    // wood leg starts at its west column 0.5 and ends at the hut's tile centre 5.5,3.5.
    EXPECT_EQ(text_of("legs(world_build_path('well', 'hut'))"),
              "meadow: 2.5,2.5,0 3.5,2.5,0 4.5,2.5,0 5.5,2.5,0 6.5,2.5,0"
              " | wood: 0.5,2.5,0 1.5,2.5,0 2.5,2.5,0 3.5,2.5,0 4.5,2.5,0 4.5,3.5,0 5.5,3.5,0");
    lines_of("world_save()");
    EXPECT_EQ(folder.read("world/gateways.dat"), before) << "reopened and saved unchanged";
}

}  // namespace
