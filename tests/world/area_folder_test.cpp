// The area folder's paths and the table versions: numbering by probing without gaps, the
// record written, and the failures (no script table, a write that cannot finish).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/lua_test_state.h"
#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/loader.h"
#include "world/area.h"

namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh temporary folder that is made the working directory. A loader built
// from world.glob is installed globally, and a 4x4 area named a keeps its script data in
// world.a.data.
class area_folder : public ::testing::Test {
  protected:
    temp_folder folder;
    // Members initialise in declaration order, so the folder exists before it becomes the working
    // directory.
    working_dir here{folder.path()};
    loader_t files;
    lua_test_state lua;
    ref<area> a;
    const std::string versions = "world/a/table_versions/";

    void SetUp() override {
        files.init(true);
        ASSERT_EQ(files.add_glob("world.glob"), 0);
        // The global loader points into this fixture, and TearDown clears it so no later test
        // reaches this object.
        loader = &files;
        a = mkref(new area);
        a->init(lua, "a", vecco<int, 2>(4, 4));
        lua.run("world = {a = {data = {1, 2, x = 'y'}}}");
    }
    void TearDown() override { loader = nullptr; }

    // Saves a version with its console output swallowed and returns the new id, or -1 on failure.
    int save_quietly() {
        testing::internal::CaptureStdout();
        const int n = a->save_table_version();
        testing::internal::GetCapturedStdout();
        return n;
    }
};

TEST_F(area_folder, versions_count_up_from_zero_and_fill_the_first_gap) {
    EXPECT_EQ(a->get_table_version_path_latest(versions), "");
    EXPECT_EQ(a->get_table_version_path_new(versions), versions + "0.dat");
    EXPECT_EQ(save_quietly(), 0);
    EXPECT_EQ(save_quietly(), 1);
    EXPECT_TRUE(fs::exists(versions + "1.dat"));
    // Probing stops at the first missing number, so 3.dat, past the gap at 2, is neither reported
    // as latest nor overwritten.
    folder.write(versions + "3.dat", "");  // beyond a gap: never seen
    EXPECT_EQ(area::get_latest_table_version_id(versions), 1);
    EXPECT_EQ(a->get_table_version_path_latest(versions), versions + "1.dat");
    // The next save fills the gap at 2 and leaves 3.dat as it was.
    EXPECT_EQ(save_quietly(), 2);
    EXPECT_EQ(folder.read(versions + "3.dat"), "");
    // A folder named like the next version counts as one.
    fs::create_directory(versions + "4.dat");
    // With 0 to 3 present and 4 a folder, probing runs unbroken through 4. A folder that does not
    // exist gives -1.
    EXPECT_EQ(area::get_latest_table_version_id(versions), 4);
    EXPECT_EQ(area::get_latest_table_version_id("world/none/"), -1);
}

TEST_F(area_folder, a_version_holds_one_value_record_of_the_data) {
    lua.run("world.a.data = nil");
    EXPECT_EQ(save_quietly(), 0);
    EXPECT_EQ(folder.read(versions + "0.dat"), std::string(4, '\0'));  // the nil tag alone
    lua.run("world.a.data = true");
    EXPECT_EQ(save_quietly(), 1);
    // A boolean record takes eight bytes, twice the nil record.
    EXPECT_EQ(folder.read(versions + "1.dat"), std::string("\x01\0\0\0\x01\0\0\0", 8));
}

TEST_F(area_folder, without_a_script_table_nothing_is_written_and_the_stack_stays) {
    const struct {
        const char* script;
        const char* line;
    } cases[] = {
        {"world = nil", "* area save table version fatal: global world isn't a table\n"},
        {"world = {a = 'text'}", "* area save table version fatal: world[``a''] isn't a table\n"},
    };
    for (const auto& c : cases) {
        lua.run(c.script);
        // The stack height must match after the call, so a failing save pops whatever it pushed.
        const int top = lua_gettop(lua.get());
        testing::internal::CaptureStdout();
        EXPECT_EQ(a->save_table_version(), -1) << c.script;
        // Only the first case creates the area folders, which shows they are made before the table
        // check; the second case finds them already there.
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(c.script == cases[0].script
                                  ? "- loader guarantee dir: making area dir: world/a\n"
                                    "- loader guarantee dir: making area dir: "
                                    "world/a/table_versions/\n"
                                  : "") +
                      c.line);
        EXPECT_EQ(lua_gettop(lua.get()), top);
    }
    // Neither failure leaves a version file behind.
    EXPECT_FALSE(fs::exists(versions + "0.dat"));
}

TEST_F(area_folder, a_failed_write_answers_minus_one_and_keeps_the_files) {
    EXPECT_EQ(save_quietly(), 0);
    const std::string first = folder.read(versions + "0.dat");
    // A folder in the place of the temporary file: the new version cannot be written.
    fs::create_directory(versions + "1.dat.part");
    testing::internal::CaptureStdout();
    // The save writes to a .part file that is then renamed, so failing to create that file leaves
    // no 1.dat behind.
    EXPECT_EQ(a->save_table_version(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* ofstream atomic close fatal: couldn't write ``" + versions +
                  "1.dat'': couldn't make ``" + versions + "1.dat.part'' (Is a directory)\n");
    EXPECT_FALSE(fs::exists(versions + "1.dat"));
    EXPECT_EQ(folder.read(versions + "0.dat"), first);
}

TEST_F(area_folder, paths_of_the_area_folder) {
    testing::internal::CaptureStdout();
    // Creates the folders, with their messages suppressed, and returns the path with its trailing
    // slash.
    EXPECT_EQ(a->guarantee_table_versions_dir(), versions);
    EXPECT_EQ(a->get_places_path(), "world/a/places.dat");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::is_directory(versions));
    // The path is the prefix joined directly to the id and .dat, so the prefix must already end in
    // a separator.
    EXPECT_EQ(area::get_table_version_path("d/", 12), "d/12.dat");
    // No version has been saved in this test, so restoring answers -1.
    EXPECT_EQ(a->restore_table_version(), -1);
}

}  // namespace
