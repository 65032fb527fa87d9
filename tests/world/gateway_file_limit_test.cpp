// The gateway file is never written larger than the file reader takes: world_save and the
// merge of area_save refuse such a graph and write nothing, so the next start loads the
// graph the last accepted save wrote.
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

// An area whose walks would take the graph past the reader's size saves nothing at all.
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
                           " bytes, more than the 20000000 the file reader takes; nothing is "
                           "saved, so the area's files and the gateway graph keep what they "
                           "hold\n"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("- area save: saving places"), std::string::npos);
        EXPECT_TRUE(std::filesystem::is_empty("world/field"));
        EXPECT_EQ(cur_world->gateways.file_bytes(), before);
    }
}

}  // namespace
