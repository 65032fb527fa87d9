// The area's terrains: adding with stored altitude maps, named altitudes and the surfaces,
// the top terrain of a tile, fill sets, saving, closing, the update, and copying map edges.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "render/render_switches.h"
#include "script/game_rn.h"
#include "shell/globals.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "terrain/label_table.h"
#include "util/loader.h"
#include "world/area.h"
#include "world/world.h"
#include "world_test_support.h"
#include "render/render_switches.h"

namespace {

// Fixture for a 4 by 3 area named "meadow"; the label table is cleared before and after each test
// so that the terrains of one test do not share label ids with another's.
class area_terrain : public ::testing::Test {
  protected:
    lua_test_state lua;
    ref<area> a;

    void SetUp() override {
        blocklabel::clear_labels();
        a = mkref(new area);
        a->init(nullptr, "meadow", vecco<int, 2>(4, 3));
    }
    void TearDown() override { blocklabel::clear_labels(); }

    // Builds a terrain from a Lua description string, sized to the target area (the fixture's area
    // unless into is given), and adds it there. The description is pushed for generate_terrain to
    // read and then popped, so the stack is back where it started.
    ref<terrain> add(const std::string& name, const std::string& description = "{}",
                     area* into = nullptr) {
        area& target = into ? *into : *a;
        lua.push(description);
        ref<terrain> t = generate_terrain(&target, name, target.size[0], target.size[1], lua);
        lua_pop(lua.get(), 1);
        target.add_terrain(t);
        return t;
    }
};

TEST_F(area_terrain, SettingAnAltitudeChangesTheReadAndTheSolidSurfaceAtOnce) {
    ref<terrain> ground = add("ground");
    // Setting an altitude through the area updates the raw read and the solid surface straight
    // away, while the filtered altitude stays 0.
    a->refresh_terrain_visibility();
    a->set_altitude("ground", 2, 1, -1.5);
    EXPECT_EQ(a->get_altitude("ground", 2, 1), -1.5);
    EXPECT_EQ(a->solid_surface->get_point_altitude(2, 1), -1.5);
    EXPECT_EQ(a->solid_surface->get_label(2, 1), ground->label_id);
    EXPECT_EQ(ground->get_filtered_altitude(2, 1), 0);  // until the next terrain refresh
    const struct {
        const char* name;
        int x, y;
        const char* report;
    } cases[] = {
        {"ground", 4, 0, ""},  // outside the area: silently nothing
        {"ground", 0, -1, ""},
        {"lake", 0, 0, "* area set altitude fatal: couldn't find terrain ``lake''\n"},
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        a->set_altitude(c.name, c.x, c.y, 9);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report) << c.name;
    }
    testing::internal::CaptureStdout();
    // A read from an unknown terrain gives 0 and also prints a fatal line.
    EXPECT_EQ(a->get_altitude("lake", 0, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* area get altitude fatal: couldn't find terrain ``lake''\n");
    EXPECT_TRUE(a->has_terrain("ground"));
    // Terrain names match case by case.
    EXPECT_FALSE(a->has_terrain("Ground"));
}

TEST_F(area_terrain, TopTerrainTakesTheSmallestRawAltitudeAndTheFirstOnATie) {
    // With no terrains the top terrain has an empty name and a step factor of 1.
    EXPECT_EQ(a->get_top_terrain_name(0, 0), "");  // no terrains: none
    EXPECT_EQ(a->get_top_terrain_step_factor(0, 0), 1);
    ref<terrain> ground = add("ground", "{step_factor = 3}");
    // Smaller raw altitudes lie higher, so shelf and twin at -0.5 top ground at 0. Shelf wins the
    // tie because it was added first.
    ref<terrain> shelf =
        add("shelf", "{init_altitude = -0.5, solid_offset = 0.5, blocking_flag = true}");
    ref<terrain> twin = add("twin", "{init_altitude = -0.5}");
    a->refresh_terrain_visibility();
    EXPECT_EQ(a->get_top_terrain_name(1, 1), "shelf");  // raw -0.5, tie with twin: the first
    EXPECT_TRUE(a->get_top_terrain_blocking(1, 1));
    EXPECT_EQ(a->get_top_terrain_altitude(1, 1), -0.5);
    // The solid surface adds the offset: shelf counts 0 there, so twin gives its label.
    EXPECT_EQ(a->solid_surface->get_label(1, 1), twin->label_id);
    // With all three terrains at 0, the tie goes to ground, the first added, and its step factor
    // of 3 is read.
    shelf->set_altitude(1, 1, 0);
    twin->set_altitude(1, 1, 0);
    EXPECT_EQ(a->get_top_terrain_name(1, 1), "ground");
    EXPECT_EQ(a->get_top_terrain_step_factor(1, 1), 3);
    // The last point is INT_MIN, written as -2147483647 - 1 because 2147483648 is not an int
    // literal.
    const int outside[][2] = {{-1, 0}, {4, 0}, {0, 3}, {0, -2147483647 - 1}};
    for (const auto& o : outside) {
        EXPECT_FALSE(a->find_top_terrain(o[0], o[1]));
        EXPECT_EQ(a->get_top_terrain_name(o[0], o[1]), "");
        EXPECT_EQ(a->get_top_terrain_altitude(o[0], o[1]), 0);
        EXPECT_FALSE(a->get_top_terrain_blocking(o[0], o[1]));
        EXPECT_EQ(a->get_top_terrain_step_factor(o[0], o[1]), 1);
    }
}

TEST_F(area_terrain, FillSetsFollowFourNeighboursOfTheSameTopTerrain) {
    using cells = std::set<vecco<int, 2>>;
    {
        cells out;
        a->get_terrain_fill_set(1, 1, out);
        // With no terrains, the fill set is every tile: 4 * 3 = 12.
        EXPECT_EQ(out.size(), 12u);  // no terrains: the whole area
    }
    add("ground");
    // The island starts at 1, below the ground, so it is on top only at the four tiles lowered to
    // -1.
    ref<terrain> island = add("island", "{init_altitude = 1}");
    // An island of three tiles, and one tile touching it only at a corner.
    for (const auto& c :
         {vecco<int, 2>(0, 0), vecco<int, 2>(0, 1), vecco<int, 2>(1, 0), vecco<int, 2>(2, 2)})
        island->set_altitude(c[0], c[1], -1);
    const struct {
        int x, y;
        cells want;
    } cases[] = {
        {0, 1, {{0, 0}, {0, 1}, {1, 0}}},  // the island, diagonals do not connect
        {2, 2, {{2, 2}}},                  // the corner tile alone
        {4, 0, {}},                        // outside: nothing
        {3, 0, {{1, 1}, {1, 2}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {0, 2}}},  // the ground
    };
    for (const auto& c : cases) {
        // The preset {9, 9} must survive, which shows that the fill set is added to the output set
        // and the set is not cleared first.
        cells out{{9, 9}};  // kept
        a->get_terrain_fill_set(c.x, c.y, out);
        cells want = c.want;
        want.insert({9, 9});
        EXPECT_EQ(out, want) << c.x << " " << c.y;
    }
}

TEST_F(area_terrain, AltitudeMapsAreSavedAndLoadedWhenTheTerrainIsAdded) {
    // The working directory is moved into a fresh temporary folder, so the world/meadow paths
    // written by the save land there. The loader is given world.glob through the process values.
    temp_folder folder;
    working_dir here(folder.path());
    loader_t files;
    files.init(true);
    ASSERT_EQ(files.add_glob("world.glob"), 0);
    process_values values;
    values.set(loader, &files);
    ref<terrain> ground = add("ground", "{init_altitude = 2}");
    ground->set_altitude(3, 2, -4.25);
    testing::internal::CaptureStdout();
    a->save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "- area save: area ``meadow''\n- area save: refreshing physics\n"
              "- area save: merging gateways\n"
              // Saved outside a world: the gateway step has no map to merge into.
              "* area merge gateways fatal: no world to merge into\n"
              "- area save: saving terrain altimaps\n"
              "- area save: saving blockgrid stackmaps\n"
              "- area save: saving places\n");
    // That is 8 bytes for each of the 4 * 3 cells plus 12 more. The save's physics refresh makes
    // the solid surface show the -4.25 that was set on the terrain itself.
    EXPECT_EQ(std::filesystem::file_size("world/meadow/ground.altimap"), 12u + 8 * 12);
    EXPECT_EQ(a->solid_surface->get_point_altitude(3, 2), -4.25);

    ref<area> again = mkref(new area);
    again->init(nullptr, "meadow", vecco<int, 2>(4, 3));
    // Adding a terrain named like the saved file loads the stored map over the description. So (3,
    // 2) reads -4.25, and (0, 0) reads the 2 that was saved.
    ref<terrain> loaded = add("ground", "{init_altitude = 2}", again.get());
    EXPECT_EQ(loaded->get_altitude(3, 2), -4.25);
    EXPECT_EQ(loaded->get_altitude(0, 0), 2);
    EXPECT_EQ(loaded->get_filtered_altitude(3, 2), 0);  // derived only by the refresh
    // A file of another size is refused and the description's altitudes stay.
    ref<area> wider = mkref(new area);
    wider->init(nullptr, "meadow", vecco<int, 2>(5, 3));
    testing::internal::CaptureStdout();
    // The 5 by 3 area does not match the 4 by 3 file, so the load is refused.
    ref<terrain> refused = add("ground", "{init_altitude = 2}", wider.get());
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::HasSubstr("* terrain load fatal: width or height mismatch\n"));
    EXPECT_EQ(refused->get_altitude(3, 2), 2);
}

TEST_F(area_terrain, UpdateDriftsCloseEmptiesAndInitMakesBothSurfaces) {
    ref<terrain> water = add("water", "{drift_rate_x = 0.25}");
    // A drift rate of 0.25 over a step of 1.0 gives an offset of 0.25 along x.
    a->update(unused_listener(), 1.0);
    EXPECT_EQ(water->drift_offset[0], 0.25);
    EXPECT_EQ(a->solid_surface->width, 4);
    EXPECT_EQ(a->visual_surface->height, 3);
    testing::internal::CaptureStdout();
    // The output of close is captured only to keep it out of the test log.
    a->close();
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(a->terrains.empty());
    EXPECT_EQ(a->solid_surface->width, 4);  // the surfaces stay
}

TEST_F(area_terrain, CopyingAMapEdgeCopiesEachTerrainOfTheSameName) {
    // copy_map_edge is called through cur_world, so a world is built first. Its random numbers are
    // initialised, and shadows are switched off before its init.
    game::init_RN();
    process_values values;
    values.set(shadows_flag, false);  // no GL context here
    cur_world = new world;
    testing::internal::CaptureStdout();
    cur_world->init(nullptr);
    ref<area> from = mkref(new area);
    from->init(nullptr, "from", vecco<int, 2>(10, 8));
    ref<area> to = mkref(new area);
    to->init(nullptr, "to", vecco<int, 2>(10, 8));
    testing::internal::GetCapturedStdout();
    ref<terrain> source = add("ground", "{}", from.get());
    add("other", "{}", from.get());
    ref<terrain> copy = add("ground", "{init_altitude = 5}", to.get());
    // Only column 0 of the source ground is set, to -y.
    for (int y = 0; y < 8; ++y) source->set_altitude(0, y, -y);
    cur_world->copy_map_edge(from, 3, to, 1);  // west edge onto the east edge
    for (int y = 0; y < 8; ++y) {
        // Both of the last two columns of the destination ground take the source's column 0, and
        // column 7 keeps its init_altitude of 5. The terrain "other" has no namesake in the
        // destination.
        EXPECT_EQ(copy->get_altitude(9, y), -y);
        EXPECT_EQ(copy->get_altitude(8, y), -y);
        EXPECT_EQ(copy->get_altitude(7, y), 5);
    }
    // The global world is deleted and reset so that no later test sees it.
    delete cur_world;
    cur_world = nullptr;
}

}  // namespace
