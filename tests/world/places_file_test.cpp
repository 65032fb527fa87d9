// The places file: the layout byte for byte, the save and load of an area through the
// loader's loose files, and damaged files, which keep the places read completely.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/temp_folder.h"
#include "support/working_dir.h"
#include "util/filehelp.h"
#include "util/loader.h"
#include "world/area.h"
#include "world/places_file.h"
#include "world/world.h"

namespace {

using tile = vecco<double, 3>;

// Expected bytes come from the same fput_int that the writer uses, so the golden file stays free
// of any hand-written integer layout.
std::string int_bytes(int v) {
    std::ostringstream out;
    fput_int(out, v);
    return out.str();
}

// Tiles are likewise encoded with fput_rpos and not spelled out byte by byte.
std::string tile_bytes(const tile& t) {
    std::ostringstream out;
    fput_rpos(out, t);
    return out.str();
}

// The two places of the golden file: a with tiles (1, 2, 0) and (2, 2, 0), b with none.
const std::string golden = int_bytes(2) + int_bytes(1) + "a" + int_bytes(2) +
                           tile_bytes(tile(1, 2, 0)) + tile_bytes(tile(2, 2, 0)) + int_bytes(1) +
                           "b" + int_bytes(0);

// The members are built in the order they are declared, so the temporary folder exists before here
// makes it the working directory, and relative paths such as world/meadow land inside it.
class places_file : public ::testing::Test {
  protected:
    temp_folder folder;
    working_dir here{folder.path()};
    loader_t files;
    ref<area> a;

    void SetUp() override {
        files.init(true);
        ASSERT_EQ(files.add_glob("world.glob"), 0);
        // The global loader points at this fixture's member. TearDown sets it back to null because
        // files is destroyed along with the fixture.
        loader = &files;
        a = mkref(new area);
        a->init(nullptr, "meadow", vecco<int, 2>(8, 8));
    }
    void TearDown() override { loader = nullptr; }

    // Builds a place with the given name and tiles in order and appends it to the area's list. An
    // empty vector gives a place with no tiles.
    void add(const std::string& name, std::vector<tile> tiles) {
        ref<place> p = mkref(new place);
        p->init(name);
        for (const tile& t : tiles) p->set_tile(t, true);
        a->add_place(p);
    }
};

TEST_F(places_file, saving_writes_the_golden_bytes_and_loading_gives_the_same_places) {
    add("a", {tile(1, 2, 0), tile(2, 2, 0)});
    add("b", {});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(a->save_places());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "- loader guarantee dir: making area dir: world/meadow\n");
    // The damage case of fewer than four bytes implies four-byte counts. On that basis, 70 is five
    // counts (20 bytes), two one-byte names and 48 bytes left for the two tiles.
    EXPECT_EQ(golden.size(), 70u);
    EXPECT_EQ(folder.read("world/meadow/places.dat"), golden);

    a->places.clear();
    // A stale place is added so that loading is seen to replace the list. If loading appended, the
    // size would be 3.
    add("stale", {});
    EXPECT_TRUE(a->load_places());  // replaces the list
    ASSERT_EQ(a->places.size(), 2u);
    EXPECT_EQ(a->places[0]->name, "a");
    EXPECT_EQ(a->places[0]->tiles, (std::vector<tile>{tile(1, 2, 0), tile(2, 2, 0)}));
    EXPECT_EQ(a->places[1]->name, "b");
    EXPECT_TRUE(a->places[1]->tiles.empty());
}

TEST_F(places_file, an_area_without_places_saves_a_count_of_zero) {
    testing::internal::CaptureStdout();
    // Output is captured only to keep the message about making the folder out of the test log.
    a->save_places();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(folder.read("world/meadow/places.dat"), int_bytes(0));
}

TEST_F(places_file, open_and_reload_read_the_file_and_a_missing_one_leaves_no_places_unreported) {
    testing::internal::CaptureStdout();
    a->open();
    // A new area has no places file: that is reported by nothing but the folder it gets.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "- loader guarantee dir: making area dir: world/meadow\n");
    EXPECT_TRUE(a->places.empty());
    folder.write("world/meadow/places.dat", golden);
    // A place added before reload that is gone afterwards shows that reload takes its places from
    // the file alone.
    add("script_made", {});
    testing::internal::CaptureStdout();
    a->reload();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(a->places.size(), 2u);
    EXPECT_EQ(a->places[0]->name, "a");
}

// The first record is place a with the single tile (1, 2, 3), so every damaged case that keeps one
// place must keep exactly that one. A negative count is not damage: it returns true with no places
// and no message.
TEST(places_reader, damaged_files_keep_the_places_read_completely) {
    const std::string first = int_bytes(1) + "a" + int_bytes(1) + tile_bytes(tile(1, 2, 3));
    const struct {
        const char* why;
        std::string bytes;
        size_t kept;
        bool damaged;
    } cases[] = {
        {"an empty file holds no places", "", 0, false},
        {"a count of zero", int_bytes(0), 0, false},
        {"a negative count stops at once", int_bytes(-5), 0, false},
        {"fewer than four bytes", "\x01\x00", 0, true},
        {"a count larger than the records", int_bytes(3) + first, 1, true},
        {"a huge count with nothing after it", int_bytes(0x7fffffff), 0, true},
        {"a negative name length", int_bytes(2) + first + int_bytes(-1), 1, true},
        {"a name longer than the bytes left", int_bytes(2) + first + int_bytes(100) + "ab", 1,
         true},
        {"a negative tile count", int_bytes(2) + first + int_bytes(1) + "b" + int_bytes(-3), 1,
         true},
        {"a tile count larger than the bytes left",
         int_bytes(2) + first + int_bytes(1) + "b" + int_bytes(0x10000000), 1, true},
        {"a record cut inside its tiles",
         int_bytes(2) + first + int_bytes(1) + "b" + int_bytes(2) + tile_bytes(tile(0, 0, 0)), 1,
         true},
        {"a record cut before its tile count", int_bytes(2) + first + int_bytes(1) + "b", 1, true},
    };
    for (const auto& c : cases) {
        std::vector<ref<place>> read;
        testing::internal::CaptureStdout();
        // The path is only named in the message and is never opened, so the whole reader works on
        // the bytes it is given.
        const bool ok = read_places(c.bytes, "world/x/places.dat", read);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, !c.damaged) << c.why;
        EXPECT_EQ(read.size(), c.kept) << c.why;
        // rfind with position 0 matches only at the start, which makes it a prefix test.
        if (c.damaged)
            EXPECT_EQ(log.rfind("* area load places fatal: ``world/x/places.dat'' is damaged", 0),
                      0u)
                << c.why << ": " << log;
        else
            EXPECT_EQ(log, "") << c.why;
        if (c.kept) {
            EXPECT_EQ(read[0]->name, "a") << c.why;
            EXPECT_EQ(read[0]->tiles, (std::vector<tile>{tile(1, 2, 3)})) << c.why;
        }
    }
}

TEST(places_reader, names_keep_every_byte_and_round_trip) {
    std::vector<ref<place>> places;
    ref<place> p = mkref(new place);
    // The length is given explicitly so the string keeps the zero byte and the four bytes after
    // it. A const char* alone would stop at the zero.
    p->init(std::string("with\0zero", 9));
    // A huge value and fractional parts check that coordinates come back exactly, since the
    // comparison below uses ==.
    p->set_tile(tile(-1.5, 1e300, 0.25), true);
    places.push_back(p);
    std::ostringstream out;
    write_places(out, places);
    std::vector<ref<place>> read;
    ASSERT_TRUE(read_places(out.str(), "p", read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0]->name, p->name);
    EXPECT_EQ(read[0]->tiles, p->tiles);
}

// The message shows the limit is 65536. One name sits exactly at the limit and one is a byte over,
// and the whole file is refused, not just the long name.
TEST(places_reader, a_name_the_reader_would_refuse_is_not_written) {
    std::vector<ref<place>> places;
    for (size_t length : {max_place_name_length, max_place_name_length + 1}) {
        ref<place> p = mkref(new place);
        p->init(std::string(length, 'n'));
        places.push_back(p);
    }
    std::ostringstream out;
    testing::internal::CaptureStdout();
    write_places(out, places);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* area save places fatal: a place name of 65537 bytes is longer than 65536; the "
              "places file is not written\n");
    // The writer marks the stream as failed and writes no bytes, so a caller writing to a file can
    // see the refusal.
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");
    // Once the long name is removed, the name at the limit is written and read back unchanged, so
    // the limit is inclusive.
    places.pop_back();
    std::ostringstream fits;
    write_places(fits, places);
    std::vector<ref<place>> read;
    ASSERT_TRUE(read_places(fits.str(), "p", read));
    EXPECT_EQ(read[0]->name, places[0]->name);
}

}  // namespace

// The world's gateway file is like the places file: a new world has none, and opening it
// reports nothing but its information lines.
TEST_F(places_file, a_world_without_its_gateway_file_opens_with_an_empty_graph_unreported) {
    world w;
    testing::internal::CaptureStdout();
    // The fixture's fresh working folder ensures that no gateway file from another run is found.
    w.open();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "- world open: loading gateways\n- gateway map load: loaded 0 nodes, 0 edges\n");
    EXPECT_TRUE(w.gateways.nodes().empty());
}
