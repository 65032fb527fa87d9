#include <gtest/gtest.h>

#include <sstream>

#include "blockgrid_fixture.h"

namespace {

class stackmap_test : public ::testing::Test {
  protected:
    lua_test_state L;

    std::string saved(blockgrid& grid) {
        std::ostringstream out;
        grid.save_stackmap(out);
        return out.str();
    }

    // Loads quietly; the report lines are returned.
    std::string load(blockgrid& grid, const std::string& bytes, bool* loaded = nullptr) {
        testing::internal::CaptureStdout();
        const bool ok = grid.load_stackmap(bytes);
        if (loaded) *loaded = ok;
        return testing::internal::GetCapturedStdout();
    }
};

std::string le(int value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

std::string name(const std::string& text) {
    return le(int(text.size())) + text;
}

}  // namespace

TEST_F(stackmap_test, round_trip_drops_top_air_and_starts_with_the_header) {
    ref<blockgrid> grid = make_grid(L, "{air = {}, stone = {}}", 50, 50);
    put(*grid, 0, 0, {"stone", "air", "stone", "air", "air"});
    put(*grid, 49, 49, {"air"});
    const std::string bytes = saved(*grid);
    EXPECT_EQ(stack_text(*grid, 0, 0), "stone air stone");  // saving trims the grid itself

    std::string header = le(0x33001144) + le(50) + le(50) + le(2);
    EXPECT_EQ(bytes.substr(0, 16), header);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x44\x11\x00\x33", 4));
    // Type names in type-id order, whatever order the table traversal chose.
    EXPECT_EQ(bytes.substr(16, 16), name(grid->types[0].name) + name(grid->types[1].name));
    if (grid->air_type_id == 0) {
        EXPECT_EQ(bytes.substr(0, 32), std::string("\x44\x11\x00\x33\x32\x00\x00\x00"
                                                   "\x32\x00\x00\x00\x02\x00\x00\x00"
                                                   "\x03\x00\x00\x00"
                                                   "air"
                                                   "\x05\x00\x00\x00"
                                                   "stone",
                                                   32));
    }

    ref<blockgrid> back = make_grid(L, "{air = {}, stone = {}}", 50, 50);
    EXPECT_EQ(load(*back, bytes), "");
    EXPECT_EQ(stack_text(*back, 0, 0), "stone air stone");
    EXPECT_EQ(stack_text(*back, 49, 49), "");
    EXPECT_TRUE(back->lists_dirty);
}

TEST_F(stackmap_test, names_find_their_types_in_another_order) {
    // Stored index 0 is glass and 1 is stone; the reading grid has them the other way round.
    ref<blockgrid> grid = make_grid(L, "{stone = {}, glass = {}}", 10, 10);
    std::string bytes = le(0x33001144) + le(10) + le(10) + le(2) + name("glass") + name("stone");
    bytes += le(3) + le(1) + le(0) + le(1);
    for (int i = 1; i < 100; ++i) bytes += le(0);
    EXPECT_EQ(load(*grid, bytes), "");
    EXPECT_EQ(stack_text(*grid, 0, 0), "stone glass stone");
}

TEST_F(stackmap_test, blocks_of_unknown_types_are_left_out_and_the_ones_above_follow) {
    std::string bytes =
        le(0x33001144) + le(10) + le(10) + le(3) + name("stone") + name("lava") + name("stone");
    bytes += le(4) + le(0) + le(1) + le(2) + le(7);  // index 7 has no name at all
    for (int i = 1; i < 100; ++i) bytes += le(0);
    const std::string lava_warning =
        "! blockgrid load stackmap warning: unrecognized type ``lava''; will ignore these "
        "blocks\n";
    // An air type in the grid changes nothing: an unknown block does not keep its level.
    for (const char* types : {"{stone = {}, air = {}}", "{stone = {}}"}) {
        ref<blockgrid> grid = make_grid(L, types, 10, 10);
        put(*grid, 1, 1, {"stone"});
        bool loaded = false;
        // The file still loads, so the next save keeps every block of a known type.
        EXPECT_EQ(load(*grid, bytes, &loaded), lava_warning) << types;
        EXPECT_TRUE(loaded) << types;
        EXPECT_EQ(stack_text(*grid, 0, 0), "stone stone") << types;
        EXPECT_EQ(stack_text(*grid, 1, 1), "") << types;
    }
}

// A stack is at most 1,024 blocks high, the levels the block surface holds; a file with a
// higher one says so, and the grid stays as it was.
TEST_F(stackmap_test, a_stack_higher_than_1024_levels_is_refused_by_its_height) {
    const auto file_with_stack = [](int height) {
        std::string bytes = le(0x33001144) + le(2) + le(1) + le(1) + name("stone");
        bytes += le(height);
        for (int i = 0; i < height; ++i) bytes += le(0);
        return bytes + le(0);
    };
    const struct {
        int height;
        std::string report;
    } cases[] = {
        {1024, ""},
        {1025,
         "* blockgrid load stackmap fatal: a stack of 1025 blocks is higher than 1024 levels; "
         "the grid stays as it was\n"},
    };
    for (const auto& c : cases) {
        ref<blockgrid> grid = make_grid(L, "{stone = {}}", 2, 1);
        put(*grid, 1, 0, {"stone"});
        bool loaded = false;
        EXPECT_EQ(load(*grid, file_with_stack(c.height), &loaded), c.report) << c.height;
        EXPECT_EQ(loaded, c.report.empty()) << c.height;
        EXPECT_EQ(grid->cells[0].size(), c.report.empty() ? size_t(c.height) : 0u) << c.height;
        EXPECT_EQ(stack_text(*grid, 1, 0), c.report.empty() ? "" : "stone") << c.height;
    }
}

TEST_F(stackmap_test, hostile_files_are_refused_whole) {
    ref<blockgrid> writer = make_grid(L, "{air = {}, stone = {}}", 10, 10);
    put(*writer, 3, 3, {"stone", "air", "stone"});
    const std::string good = saved(*writer);
    const std::string head = le(0x33001144) + le(10) + le(10);
    const std::string not_ours = "* blockgrid load stackmap fatal: not a blockgrid file\n";
    const std::string mismatch = "* blockgrid load stackmap fatal: mismatch width or height\n";
    const std::string damaged =
        "* blockgrid load stackmap fatal: the file ends early or counts beyond its bytes; the "
        "grid stays as it was\n";
    const struct {
        std::string bytes;
        std::string report;
    } cases[] = {
        {"", not_ours},                                            // nothing read
        {le(0x44112255) + le(10) + le(10), not_ours},              // an altitude map
        {le(0x33001144) + le(10) + le(20), mismatch},              // other height
        {le(0x33001144) + le(20) + le(10), mismatch},              // swapped size
        {head + le(0x7fffffff), damaged},                          // huge name count
        {head + le(-1), damaged},                                  // negative name count
        {head + le(1) + le(0x7fffffff) + "stone", damaged},        // huge name length
        {head + le(1) + name("stone") + le(0x7fffffff), damaged},  // huge stack count
        {head + le(1) + name("stone") + le(-5), damaged},          // negative stack count
        {good + le(0), ""},                                        // trailing bytes are ignored
    };
    for (const auto& c : cases) {
        ref<blockgrid> grid = make_grid(L, "{air = {}, stone = {}}", 10, 10);
        put(*grid, 1, 1, {"stone"});
        EXPECT_EQ(load(*grid, c.bytes), c.report) << c.bytes.size();
        if (!c.report.empty()) {
            EXPECT_EQ(stack_text(*grid, 1, 1), "stone");
        }
    }
    // Cut at every offset: refused, and the grid keeps its stacks.
    ref<blockgrid> grid = make_grid(L, "{air = {}, stone = {}}", 10, 10);
    put(*grid, 1, 1, {"stone"});
    for (size_t cut = 0; cut < good.size(); ++cut) {
        bool loaded = true;
        EXPECT_NE(load(*grid, good.substr(0, cut), &loaded), "") << cut;
        ASSERT_FALSE(loaded) << cut;
        ASSERT_EQ(stack_text(*grid, 1, 1), "stone") << cut;
    }
}
