// The gateway file is never written larger than the file reader takes: world_save refuses
// such a graph and writes nothing, so the next start loads the graph the last accepted save
// wrote. An area_save whose merge is refused, by that size or by the walks' limits, still
// writes the area's files and drops the area's share of the graph.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "render/render_switches.h"
#include "script/game_rn.h"
#include "support/gateway_field.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "terrain/label_table.h"
#include "util/loose_file_limit.h"
#include "world/world.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using v3 = vecco<double, 3>;

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A graph of two nodes of area "far" joined by one walk of the given steps, and its bytes.
void far_graph(gateway::map& m, std::size_t steps) {
    ref<gateway::node> a = mkref(new gateway::node), b = mkref(new gateway::node);
    a->init(gateway::node::dest, "a", v3(0.5, 0.5, 0), "far", v3(), "", north);
    b->init(gateway::node::dest, "b", v3(1.5, 0.5, 0), "far", v3(), "", north);
    gateway::edge e;
    e.init(a, b, std::vector<v3>(steps, v3(0.5, 0.5, 0)), {"key"});
    m.replace({a, b}, {e});
}

// A link node of `area_name` on `side`, facing the area `neighbour`.
ref<gateway::node> link_node(const std::string& area_name, area_sides side, double x,
                             const std::string& neighbour) {
    ref<gateway::node> n = mkref(new gateway::node);
    n->init(gateway::node::link, "", v3(x, 5.5, 0), area_name, v3(), neighbour, side);
    return n;
}

std::size_t nodes_of(const gateway::map& m, const std::string& area_name) {
    std::size_t count = 0;
    for (const ref<gateway::node>& n : m.nodes()) count += n->parent_area == area_name;
    return count;
}

// The edges with an end in `from` and the other in `to`, in either direction.
std::size_t edges_between(const gateway::map& m, const std::string& from, const std::string& to) {
    std::size_t count = 0;
    for (const gateway::edge& e : m.edges())
        count += (e.a->parent_area == from && e.b->parent_area == to) ||
                 (e.a->parent_area == to && e.b->parent_area == from);
    return count;
}

// The lines of an area's save that name its steps and a refused merge, in order.
std::string save_steps(const std::string& log) {
    std::istringstream in(log);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("- area save: ", 0) == 0 || line.rfind("* area merge gateways", 0) == 0)
            kept += line.substr(0, line.find(" of area ")) + "\n";
    return kept;
}

class gateway_file_limit : public ::testing::Test {
  protected:
    temp_folder folder;
    working_dir inside{folder.path()};
    lua_test_state L;

    void SetUp() override {
        blocklabel::clear_labels();
        game::init_RN();
        shadows_flag = false;
        cur_world = new world;
        cur_world->init(nullptr);
        std::filesystem::create_directories("world");
    }
    void TearDown() override {
        delete cur_world;
        cur_world = nullptr;
        blocklabel::clear_labels();
    }
};

TEST_F(gateway_file_limit, TheFileSizeIsWhatSaveWrites) {
    gateway::map m;
    far_graph(m, 1000);
    std::ostringstream out;
    CaptureStdout();
    m.save(out);
    GetCapturedStdout();
    EXPECT_EQ(m.file_bytes(), out.str().size());
    EXPECT_EQ(gateway::map().file_bytes(), 8u);
}

// The first graph fits; the second is one step (24 bytes) past the reader's size.
TEST_F(gateway_file_limit, WorldSaveKeepsTheOldFileForAGraphTheReaderWouldRefuse) {
    gateway::map fits;
    far_graph(fits, 1);
    const std::uint64_t base = fits.file_bytes() - 24;
    const std::size_t most = std::size_t((max_loose_file_bytes - base) / 24);
    const struct {
        std::size_t steps;
        bool written;
    } cases[] = {{10, true}, {most, true}, {most + 1, false}};
    std::string on_disk;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        far_graph(cur_world->gateways, c.steps);
        const std::uint64_t bytes = cur_world->gateways.file_bytes();
        CaptureStdout();
        cur_world->save();
        const std::string log = GetCapturedStdout();
        if (c.written) {
            on_disk = file_text("world/gateways.dat");
            EXPECT_EQ(on_disk.size(), bytes);
            EXPECT_LE(bytes, max_loose_file_bytes);
            continue;
        }
        EXPECT_EQ(log,
                  "- world save: saving gateways\n* world save fatal: the gateway graph "
                  "would take " +
                      std::to_string(bytes) +
                      " bytes, more than the 20000000 the file reader takes; "
                      "world/gateways.dat keeps what it holds\n");
        EXPECT_EQ(file_text("world/gateways.dat"), on_disk);
        // The next start reads the graph that was written.
        gateway::map next_start;
        std::istringstream in(on_disk);
        CaptureStdout();
        next_start.load(in);
        GetCapturedStdout();
        ASSERT_EQ(next_start.edges().size(), 1u);
        EXPECT_EQ(next_start.edges()[0].steps.size(), most);
    }
}

// An area whose walks would take the graph past the reader's size saves its files without
// them.
TEST_F(gateway_file_limit, AreaSaveRefusesWalksThatWouldOverfillTheFile) {
    gateway_field::shape f;
    f.side = 24;
    f.stacks = 20;
    f.places = 6;
    ref<area> a = gateway_field::make(L, f);
    CaptureStdout();
    cur_world->open_area(a);
    gateway::map alone;
    ASSERT_TRUE(a->merge_gateways(alone));
    GetCapturedStdout();
    const std::uint64_t area_bytes = alone.file_bytes() - 8;
    ASSERT_GT(alone.edges().size(), 10u);

    // Another area's walk fills the file so that with this area's walks it is one byte too
    // large, then just full.
    gateway::map other;
    far_graph(other, 1);
    const std::uint64_t room = max_loose_file_bytes - area_bytes - other.file_bytes();
    std::filesystem::create_directories("world/field");
    for (const std::uint64_t over : {std::uint64_t(1), std::uint64_t(0)}) {
        SCOPED_TRACE(over);
        // Steps of 24 bytes cannot hit every size: the rest goes into the node's name.
        const std::uint64_t fill = room + over;
        far_graph(cur_world->gateways, 1 + std::size_t(fill / 24));
        ref<gateway::node> named = cur_world->gateways.nodes()[0];
        named->name += std::string(std::size_t(fill % 24), 'n');
        const std::uint64_t before = cur_world->gateways.file_bytes();
        CaptureStdout();
        a->save();
        const std::string log = GetCapturedStdout();
        if (over == 0) {
            EXPECT_EQ(cur_world->gateways.file_bytes(), max_loose_file_bytes);
            EXPECT_TRUE(std::filesystem::exists("world/field/places.dat"));
            continue;
        }
        EXPECT_NE(log.find("* area merge gateways fatal: with the walks of area ``field'' "
                           "world/gateways.dat would take " +
                           std::to_string(max_loose_file_bytes + 1) +
                           " bytes, more than the 20000000 the file reader takes; the area's "
                           "files are still written, and routes to, from and through the area are "
                           "dropped from the gateway graph until a save of it is accepted\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("- area save: saving places"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists("world/field/places.dat"));
        // The graph held nothing of the area, so it is the other area's alone.
        EXPECT_EQ(cur_world->gateways.file_bytes(), before);
    }
}

}  // namespace

// A save whose merge is refused writes the area's files in the usual order and leaves nothing
// of the area in the graph: not its nodes, not its walks, not the border links made from it or
// to it. The neighbours' own nodes stay, world_save writes the graph so, and the next accepted
// save puts the area back.
TEST_F(gateway_file_limit, AreaSaveAfterARefusedMergeWritesTheFilesAndDropsTheAreasRoutes) {
    gateway_field::shape f;
    f.side = 12;
    f.stacks = 0;
    f.barriers = 0;
    f.places = 2;
    ref<area> a = gateway_field::make(L, f);
    a->set_neighbour(east, "east_field");
    CaptureStdout();
    cur_world->open_area(a);
    GetCapturedStdout();
    const gateway::walk_limits all;
    const struct {
        const char* why;
        gateway::walk_limits limits;
        const char* line;
    } cases[] = {
        // Any walk holds a step more than none.
        {"too many steps", {0, all.expanded}, "* area merge gateways fatal: the walks"},
        // Any search expands a tile node more than none.
        {"too many tiles expanded",
         {all.steps, 0},
         "* area merge gateways fatal: the walk searches"},
    };
    const std::string saved =
        "- area save: area ``field''\n- area save: refreshing physics\n"
        "- area save: merging gateways\n";
    const std::string files =
        "- area save: saving terrain altimaps\n- area save: saving blockgrid stackmaps\n"
        "- area save: saving places\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        gateway::map& graph = cur_world->gateways;
        graph.clear();
        std::filesystem::create_directories("world/field");
        CaptureStdout();
        // The west neighbour merged first: the area's west link gets a link to it. The east
        // neighbour merged after the area: its link goes to the area's east link.
        graph.merge_area_map("west_field", {link_node("west_field", east, 10.5, "field")}, {});
        a->save();
        graph.merge_area_map("east_field", {link_node("east_field", west, 0.5, "field")}, {});
        GetCapturedStdout();
        ASSERT_GT(nodes_of(graph, "field"), 2u);
        ASSERT_GT(edges_between(graph, "field", "field"), 2u);
        ASSERT_EQ(edges_between(graph, "field", "west_field"), 1u);
        ASSERT_EQ(edges_between(graph, "field", "east_field"), 1u);
        std::filesystem::remove_all("world/field");
        std::filesystem::create_directories("world/field");

        CaptureStdout();
        a->save(c.limits);
        const std::string log = GetCapturedStdout();
        EXPECT_EQ(save_steps(log), saved + c.line + "\n" + files);
        EXPECT_NE(
            log.find("; the area's files are still written, and routes to, from and through the "
                     "area are dropped from the gateway graph until a save of it is "
                     "accepted\n"),
            std::string::npos)
            << log;
        for (const char* file : {"world/field/ground.altimap", "world/field/stacks.stackmap",
                                 "world/field/places.dat"})
            EXPECT_TRUE(std::filesystem::exists(file)) << file;
        EXPECT_EQ(nodes_of(graph, "field"), 0u);
        EXPECT_EQ(graph.nodes().size(), 2u) << "the neighbours' nodes stay";
        EXPECT_EQ(graph.edges().size(), 0u);

        CaptureStdout();
        cur_world->save();
        gateway::map next_start;
        std::istringstream in(file_text("world/gateways.dat"));
        next_start.load(in);
        GetCapturedStdout();
        EXPECT_EQ(nodes_of(next_start, "field"), 0u);
        EXPECT_EQ(next_start.nodes().size(), 2u);
        EXPECT_EQ(next_start.edges().size(), 0u);

        // An accepted save puts the area's share back, linked to the east neighbour now.
        CaptureStdout();
        a->save();
        GetCapturedStdout();
        EXPECT_GT(nodes_of(graph, "field"), 2u);
        EXPECT_EQ(edges_between(graph, "field", "east_field"), 1u);
    }
}
