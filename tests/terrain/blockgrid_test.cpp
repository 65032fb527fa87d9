/*
 * Checks that a block grid made from a Lua description gets the right types, flags, meshes and
 * texgen table, and that it trims the air at the tops of stacks. It also checks stack and solidity
 * queries, including ones out of range, texture offsets taken from the cell or from a script,
 * stacks moved by a script transform, and the wrapping of the phase. Each test builds its grid in
 * a fresh Lua state held by the fixture. Stdout is captured wherever the grid reports warnings or
 * fatal errors.
 */
#include "terrain/blockgrid.h"

#include <gtest/gtest.h>

#include "blockgrid_fixture.h"

namespace {

// broken is a number rather than a table, so it is skipped with a warning and four types remain.
// Glass names one face the mesh code does not know.
const char* const house_types = R"({
    air = {walkthrough_flag = true},
    stone = {floor_flag = true},
    glass = {transparent_flag = true, skip_faces = {"bottom", "Bottom"}},
    ghost = {invisible_flag = true, gleaming_flag = true, step_sample = "creak"},
    broken = 7,
})";

class blockgrid_test : public ::testing::Test {
  protected:
    lua_test_state L;
};

}  // namespace

TEST_F(blockgrid_test, description_makes_types_flags_and_the_64_meshes) {
    testing::internal::CaptureStdout();
    ref<blockgrid> grid = make_grid(L, house_types, 20, 10);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        log.find("! blockgrid init warning: block type ``broken'' not specified with a table"),
        std::string::npos);
    // An unknown face name counts as the top face.
    EXPECT_NE(log.find("! mesh get cube face fatal: unknown cube face ``Bottom''"),
              std::string::npos);

    ASSERT_EQ(grid->types.size(), 4u);
    const auto& glass = grid->types[grid->find_block_type_id("glass")];
    // skip_faces is a bitmask: the bottom face sets 2, and the unknown name, counted as the top
    // face, sets 1.
    EXPECT_EQ(glass.skip_faces, 1 | 2);
    EXPECT_TRUE(glass.transparent_flag);
    EXPECT_EQ(grid->types[grid->find_block_type_id("ghost")].step_sample, "creak");
    EXPECT_EQ(grid->types[size_t(grid->air_type_id)].name, "air");
    EXPECT_EQ(grid->find_block_type_id("lava"), 0);  // the first type, not -1
    EXPECT_EQ(grid->cells.size(), 200u);
    // Sections cover 10 x 10 cells, so this 20 x 10 grid has two per type.
    EXPECT_EQ(grid->types[0].sections.size(), 2u);
    // The global is named from the grid name that make_grid passes, "house", placed between
    // "blockgrid_" and "_texgen".
    EXPECT_EQ(grid->texgen_table_name, "blockgrid_house_texgen");

    // There is one mesh for each six-bit face-skip mask. Mask 0 keeps all six faces at four
    // vertices each, giving 24, and mask 63 skips every face.
    ASSERT_EQ(grid->block_objects.size(), 64u);
    EXPECT_EQ(grid->block_objects[0].vertices.size(), 24u);
    EXPECT_TRUE(grid->block_objects[63].vertices.empty());
    // Every block mesh fills 0 ... 1 in x and y and 0 ... 0.5 in z.
    for (const mesh::vertex& v : grid->block_objects[0].vertices) {
        EXPECT_TRUE(v.pos[0] == 0 || v.pos[0] == 1);
        EXPECT_TRUE(v.pos[2] == 0 || v.pos[2] == 0.5f);
    }
}

TEST_F(blockgrid_test, air_that_is_no_table_sets_no_air_type) {
    testing::internal::CaptureStdout();
    ref<blockgrid> grid = make_grid(L, "{air = true, stone = {}}", 10, 10);
    testing::internal::GetCapturedStdout();
    // air is not a table, so there is no air type and air_type_id stays -1. Trimming then has
    // nothing to remove.
    EXPECT_EQ(grid->air_type_id, -1);
    put(*grid, 0, 0, {"stone", "stone"});
    grid->trim_stacks();
    EXPECT_EQ(stack_text(*grid, 0, 0), "stone stone");
}

TEST_F(blockgrid_test, trim_removes_only_the_top_air) {
    ref<blockgrid> grid = make_grid(L, house_types, 10, 10);
    const struct {
        std::initializer_list<const char*> stack;
        const char* trimmed;
    } cases[] = {
        {{"air", "stone", "air", "air"}, "air stone"},  // air inside a stack stays
        {{"air", "air"}, ""},                           // all air: empty
        {{"stone", "glass"}, "stone glass"},            // nothing to trim
    };
    // Each case goes in its own cell along row 0, so one trim_stacks call handles all three.
    for (int i = 0; i < 3; ++i) put(*grid, i, 0, cases[i].stack);
    grid->trim_stacks();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(stack_text(*grid, i, 0), cases[i].trimmed) << i;
}

TEST_F(blockgrid_test, stacks_queries_and_solid_levels) {
    ref<blockgrid> grid = make_grid(L, house_types, 10, 10);
    put(*grid, 2, 3, {"stone", "air", "glass"});
    // The vector starts non-empty to show that get_stack appends. The out-of-range cell and the
    // empty cell then add nothing.
    std::vector<std::string> names{"kept"};
    grid->get_stack(2, 3, names);
    grid->get_stack(-1, 3, names);
    grid->get_stack(4, 4, names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "stone", "air", "glass"}));
    const struct {
        int x, y, level;
        bool solid;
    } cases[] = {
        {2, 3, 0, true},    // stone
        {2, 3, 1, false},   // air is walkthrough
        {2, 3, 2, true},    // glass
        {2, 3, 3, false},   // above the stack
        {2, 3, -1, false},  // below the ground
        {10, 3, 0, false},  // outside
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid->is_gridpos_solid(c.x, c.y, c.level), c.solid) << c.x << " " << c.level;

    blockgrid::block stray;
    // Type id 9 lies past the four types, so both queries report a fatal line and answer false.
    stray.type = 9;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(grid->is_block_walkthrough(stray));
    EXPECT_FALSE(grid->is_block_floor(stray));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* blockgrid is block walkthrough fatal: type id of block out of range\n"
              "* blockgrid is block floor fatal: type id 9 of block out of range\n");
}

TEST_F(blockgrid_test, texture_offsets_from_the_cell_or_the_script) {
    L.run(
        "function shift(x, y, level) return x + 0.5, y * 10 + level end\n"
        "function broken() error('no offsets') end");
    ref<blockgrid> grid = make_grid(
        L,
        "{stone = {}, moss = {texgen = shift}, rust = {texgen = broken}, gone = {texgen = shift}}",
        10, 10);
    // Recorded so the test can check that every texgen call, including the failing ones, leaves
    // the Lua stack as it found it.
    const int top = lua_gettop(L);
    const auto offsets = [&](const char* type, int x, int y, int level) {
        blockgrid::block b;
        grid->init_block(b, grid->find_block_type_id(type), {x, y, level});
        return std::pair<float, float>(b.u, b.v);
    };
    // Without a texgen function the offsets come from the cell: zero at the origin, the same for
    // the same position, and different one level up.
    EXPECT_EQ(offsets("stone", 0, 0, 0), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(offsets("stone", 3, 4, 1), offsets("stone", 3, 4, 1));
    EXPECT_NE(offsets("stone", 3, 4, 1), offsets("stone", 3, 4, 2));
    // shift returns x + 0.5 and y * 10 + level, so (2, 3, 1) gives 2.5 and 31.
    EXPECT_EQ(offsets("moss", 2, 3, 1), std::make_pair(2.5f, 31.0f));

    // A raising texgen and one removed from the table after the grid was built both fall back to
    // zero offsets and only log.
    testing::internal::CaptureStdout();
    EXPECT_EQ(offsets("rust", 2, 3, 1), std::make_pair(0.0f, 0.0f));
    L.run("blockgrid_house_texgen.gone = nil");
    EXPECT_EQ(offsets("gone", 2, 3, 1), std::make_pair(0.0f, 0.0f));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("! game call warning: error calling method blockgrid_house_texgen.rust"),
              std::string::npos);
    EXPECT_NE(log.find("* blockgrid init block fatal: no texgen function found"),
              std::string::npos);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(blockgrid_test, transforms_move_stacks_or_keep_them) {
    L.run(
        "function same(x, y) return x, y end\n"
        "function corner(x, y) return 0, 0 end\n"
        "function east(x, y) return x + 1, y end\n"
        "function fails(x, y) if x == 1 then error('no') end return y, x end");
    ref<blockgrid> grid = make_grid(L, house_types, 3, 2);
    const auto fill = [&] {
        // assign empties every stack before refilling, so each transform starts from the same two
        // stacks.
        grid->cells.assign(6, {});
        put(*grid, 0, 0, {"stone"});
        put(*grid, 2, 1, {"glass", "stone"});
    };
    const auto transform = [&](const char* function) {
        // The transform function is pushed before the destinations are asked for and popped after.
        // The stack height check therefore requires the call to leave the stack exactly as it
        // found it.
        const int top = lua_gettop(L);
        lua_getglobal(L, function);
        testing::internal::CaptureStdout();
        const auto destinations =
            ask_blockgrid_destinations(L, grid->width, grid->height, grid->script);
        const bool moved = destinations && grid->move_stacks(*destinations);
        const std::string log = testing::internal::GetCapturedStdout();
        lua_pop(L, 1);
        EXPECT_EQ(lua_gettop(L), top) << function;
        return std::make_pair(moved, log);
    };

    fill();
    // Cleared so the next check shows that move_stacks marks the lists for rebuilding even when
    // every stack stays put.
    grid->lists_dirty = false;
    EXPECT_TRUE(transform("same").first);
    EXPECT_EQ(stack_text(*grid, 0, 0), "stone");
    EXPECT_EQ(stack_text(*grid, 2, 1), "glass stone");
    EXPECT_TRUE(grid->lists_dirty);

    // Every cell lands on (0, 0): the last cell visited wins.
    fill();
    EXPECT_TRUE(transform("corner").first);
    EXPECT_EQ(stack_text(*grid, 0, 0), "glass stone");
    EXPECT_EQ(stack_text(*grid, 2, 1), "");

    fill();
    // east sends (2, 1) to (3, 1), off the 3 x 2 grid, so that stack is dropped with a warning
    // while (0, 0) moves to (1, 0).
    auto [moved, log] = transform("east");
    EXPECT_TRUE(moved);
    EXPECT_EQ(stack_text(*grid, 1, 0), "stone");
    EXPECT_NE(log.find("! blockgrid transform loc warning: destination position 3, 1 out of range"),
              std::string::npos);
    EXPECT_EQ(stack_text(*grid, 2, 1), "");

    // A raising or missing function keeps every cell.
    for (const char* function : {"fails", "nothing_here"}) {
        // fails raises on the cell with x == 1. nothing_here is no global, so lua_getglobal pushes
        // nil.
        fill();
        EXPECT_FALSE(transform(function).first) << function;
        EXPECT_EQ(stack_text(*grid, 0, 0), "stone") << function;
        EXPECT_EQ(stack_text(*grid, 2, 1), "glass stone") << function;
    }
}

TEST_F(blockgrid_test, texgen_table_goes_with_its_own_grid_only) {
    ref<blockgrid> first = make_grid(L, house_types, 10, 10);
    // Both grids use the name house, so the second grid's texgen table replaces the first one's
    // under the same global.
    ref<blockgrid> second = make_grid(L, house_types, 10, 10);
    first.clear();  // the global now holds the second grid's table: it stays
    lua_getglobal(L, "blockgrid_house_texgen");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
    // Releasing the grid that owns the table removes the global.
    second.clear();
    lua_getglobal(L, "blockgrid_house_texgen");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(blockgrid_test, phase_wraps) {
    ref<blockgrid> grid = make_grid(L, house_types, 10, 10);
    grid->update(4.0);
    grid->update(1.5);
    // The two updates add 5.5 in total, yet the phase ends near 0.1, so it wraps instead of
    // growing.
    EXPECT_NEAR(grid->phase, 0.1, 1e-9);
}
