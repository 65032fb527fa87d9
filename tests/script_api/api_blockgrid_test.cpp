// The game functions for block grids and barriers, called from Lua on an area whose grid
// reads its stacks from a stack-map file in the loose-file folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "game_api_fixture.h"
#include "terrain/blockgrid_fixture.h"
#include "terrain/label_table.h"

namespace {

using lines = std::vector<std::string>;

const char* const house_types = "{air = {walkthrough_flag = true}, stone = {floor_flag = true}}";

class api_blockgrid : public game_api_fixture {
  protected:
    void SetUp() override {
        game_api_fixture::SetUp();
        blocklabel::clear_labels();
        run_lua(
            "function show(...) local t = {} for i = 1, select('#', ...) do"
            " t[i] = tostring(select(i, ...)) end return table.concat(t, ' ') end");
    }

    // Writes the stack map of grid "house" in area "yard" with the given stacks of stone.
    void write_stackmap(const std::vector<std::pair<vecco<int, 2>, int>>& stone_stacks) {
        ref<blockgrid> grid = make_grid(L, house_types, 10, 10);
        for (const auto& [cell, height] : stone_stacks)
            for (int i = 0; i < height; ++i) put(*grid, cell[0], cell[1], {"stone"});
        std::ostringstream out;
        grid->save_stackmap(out);
        write("world/yard/house.stackmap", out.str());
    }

    void open_yard() {
        lines_of(
            "open_world() open_area('yard', 10, 10) set_cur_area('yard')"
            " add_blockgrid('yard', 'house', " +
            std::string(house_types) + ")");
    }

    std::string results(const std::string& expression) {
        return text_of("show(" + expression + ")");
    }
};

}  // namespace

TEST_F(api_blockgrid, added_grid_reads_its_stack_map_and_the_area_saves_it) {
    write_stackmap({{{2, 3}, 2}});
    const std::string original = folder.read("world/yard/house.stackmap");
    open_yard();
    EXPECT_EQ(results("unpack(blockgrid_get_stack('house', 2, 3))"), "stone stone");
    EXPECT_EQ(results("is_solid('yard', 2, 3, -0.75)"), "true");
    EXPECT_EQ(results("get_block_label('yard', 2.9, 3, -0.25)"), "2 house/stone");
    EXPECT_EQ(results("get_block_label('yard')"), "0 ");
    // Where the blocks have no label the terrain that forms the surface names the ground.
    lines_of("add_terrain('yard', 'grass', {}) last_terrain_added('yard')");
    EXPECT_EQ(results("get_block_label('yard', 7, 7, 0, true)"), "1 grass");
    EXPECT_EQ(results("get_block_label('yard', 2, 3, -0.25)"), "2 house/stone");
    EXPECT_EQ(results("#blockgrid_get_stack('house', 0, 0)"), "0");

    // Refused: a second grid of the name, a name that is no safe file name, a missing area.
    EXPECT_EQ(lines_of("add_blockgrid('yard', 'house', {}) add_blockgrid('yard', '../up', {})"
                       " add_blockgrid('meadow', 'g', {})"),
              (lines{"* script add blockgrid fatal: area ``yard'' already has blockgrid ``house''",
                     "* script add blockgrid fatal: grid name ``../up'' is not a safe file name",
                     "* script add blockgrid fatal: couldn't find area ``meadow''"}));
    EXPECT_EQ(cur_world->find_area("yard")->blockgrids.size(), 1u);

    std::filesystem::remove(folder.file("world/yard/house.stackmap"));
    lines_of("area_save('yard')");
    EXPECT_EQ(folder.read("world/yard/house.stackmap"), original);
}

TEST_F(api_blockgrid, solid_levels_read_integer_defaults_by_lua_rounding) {
    write_stackmap({{{2, 0}, 1}, {{4, 0}, 1}});
    open_yard();
    const struct {
        const char* call;
        const char* answer;
    } cases[] = {
        {"is_solid('yard', 2.5, 0, -0.25)", "true"},  // 2.5 rounds to the even 2
        {"is_solid('yard', 3.5, 0, -0.25)", "true"},  // 3.5 rounds to 4
        {"is_solid('yard', 3, 0, -0.25)", "false"},
        {"is_solid('yard', 2, 0, -0.75)", "false"},      // above the block
        {"is_solid('yard')", "false"},                   // cell (0, 0) at altitude 0
        {"is_solid('yard', 0/0, 1e300, 0/0)", "false"},  // NaN and huge values are no crash
    };
    for (const auto& c : cases) EXPECT_EQ(results(c.call), c.answer) << c.call;
    EXPECT_EQ(
        lines_of("r = is_solid('nowhere')"),
        (lines{"* int game::script_is_solid(lua_State*) fatal: can't find area ``nowhere''"}));
}

TEST_F(api_blockgrid, barriers_count_up_and_down_and_push_walkers_away) {
    write_stackmap({{{5, 4}, 4}});
    open_yard();
    const std::string x_then_y = "string.format('%.4f %.4f', sense_barrier(";
    // A tower east of (4, 4) is too high to step on: pushed west.
    EXPECT_EQ(results(x_then_y + "'yard', 4, 4, 0, 1, 1))"), "-1.0000 0.0000");
    EXPECT_EQ(results(x_then_y + "'yard', 4, 4, 0, 0, 0))"), "1.0000 0.0000");
    EXPECT_EQ(results(x_then_y + "'yard', 2, 2))"), "1.0000 0.0000");  // open field
    // The default window at (0, 0) meets the edges to the north and the west.
    EXPECT_EQ(results(x_then_y + "'yard'))"), "0.7071 0.7071");
    EXPECT_EQ(results(x_then_y + "'yard', 4, 4, 0, 1e9, 1e9))"),
              results(x_then_y + "'yard', 4, 4, 0, 11, 11))"));

    const lines got = lines_of(
        "inc_barrier('yard', 1, 1, 0, 'gate sprite', 'gate') inc_barrier('yard', 1, 1, 0, 'g', "
        "'gate')"
        " dec_barrier('yard', 1, 1, 0, 'gate') kind, name = get_block_label('yard', 1, 1, -0.1)"
        " dec_barrier('yard', 1, 1, 0, 'gate') dec_barrier('yard', 1, 1, 0, 'gate')"
        " inc_barrier('yard', 1, 1, 1024, 'g', 'gate') inc_barrier('yard', 1, 1, -1, 'g', "
        "'gate')"
        " inc_barrier('yard', 99, 1, 0, 'g', 'gate') inc_barrier('lost', 1, 1, 0, 'g', 'gate')"
        " dec_barrier('lost', 1, 1, 0, 'gate')");
    EXPECT_EQ(got, (lines{"* blocksurf dec barrier fatal: already zero at z = 0, x = 1 y = 1",
                          "* blocksurf inc barrier fatal: z = 1024 above 1023; x = 1 y = 1",
                          "* script inc barrier fatal: couldn't find area ``lost''",
                          "* script dec barrier fatal: couldn't find area ``lost''"}));
    EXPECT_EQ(results("kind, name"), "3 g");  // the label of the latest raising
}

TEST_F(api_blockgrid, barrier_blocks_a_step_until_lowered) {
    open_yard();
    lines_of(
        "inc_barrier('yard', 5, 4, 0, 'door', 'door') inc_barrier('yard', 5, 4, 1, 'door', 'door')"
        " inc_barrier('yard', 5, 4, 2, 'door', 'door')");
    const std::string sense = "string.format('%.1f %.1f', sense_barrier('yard', 4, 4, 0, 1, 0))";
    EXPECT_EQ(results(sense), "-1.0 0.0");
    lines_of("for level = 0, 2 do dec_barrier('yard', 5, 4, level, 'door') end");
    EXPECT_EQ(results(sense), "1.0 0.0");
}

TEST_F(api_blockgrid, transforms_and_the_editing_functions) {
    write_stackmap({{{1, 1}, 2}});
    open_yard();
    EXPECT_EQ(
        lines_of("blockgrid_transform_loc('house', function(x, y) return x + 1, y end)"),
        (lines{"! blockgrid transform loc warning: destination position 10, 0 out of range",
               "! blockgrid transform loc warning: destination position 10, 1 out of range",
               "! blockgrid transform loc warning: destination position 10, 2 out of range",
               "! blockgrid transform loc warning: destination position 10, 3 out of range",
               "! blockgrid transform loc warning: destination position 10, 4 out of range",
               "! blockgrid transform loc warning: destination position 10, 5 out of range",
               "! blockgrid transform loc warning: destination position 10, 6 out of range",
               "! blockgrid transform loc warning: destination position 10, 7 out of range",
               "! blockgrid transform loc warning: destination position 10, 8 out of range",
               "! blockgrid transform loc warning: destination position 10, 9 out of range"}));
    EXPECT_EQ(results("#blockgrid_get_stack('house', 2, 1)"), "2");
    EXPECT_EQ(results("is_solid('yard', 2, 1, -0.25), is_solid('yard', 1, 1, -0.25)"),
              "true false");

    const lines failing = lines_of(
        "blockgrid_transform_loc('house', function(x, y) error('stuck') end)"
        " blockgrid_transform_loc('house', 7) blockgrid_transform_loc('shed', print)");
    EXPECT_EQ(failing.back(),
              "* script blockgrid transform loc fatal: can't find blockgrid ``shed''");
    EXPECT_EQ(results("#blockgrid_get_stack('house', 2, 1)"), "2");

    // Editing leaves the stacks as they are; a missing grid is reported by the area.
    EXPECT_EQ(
        lines_of("blockgrid_push('house', 3, 3, 'stone') blockgrid_pop('house', 2, 1)"
                 " blockgrid_copy('house', 2, 1, 3, 3) blockgrid_fill('house', 0, 0, 3, 3)"
                 " blockgrid_set_stack('house', 3, 3, {'stone', 5, true})"
                 " blockgrid_push('shed', 3, 3, 'stone') blockgrid_fill('shed', 1, 2, 3, 4)"),
        (lines{"! script blockgrid set stack warning: encountered non-string element, skipping",
               "* area push block fatal: couldn't find grid ``shed''",
               "* area fill blocks fatal: couldn't find grid ``shed''"}));
    EXPECT_EQ(results("#blockgrid_get_stack('house', 2, 1), #blockgrid_get_stack('house', 3, 3)"),
              "2 0");
    EXPECT_EQ(results("#blockgrid_get_fill_set('house', 2, 1)"), "0");

    // Without a current area the grid functions touch nothing.
    lines_of("close_world()");
    EXPECT_EQ(lines_of("r = blockgrid_get_stack('house', 2, 1)"),
              (lines{"* script blockgrid get stack fatal: no current area"}));
}

// The transform's function may take its own grid away: the stacks then move nowhere, the
// binding ends with its missing-grid line, and nothing freed is touched.
TEST_F(api_blockgrid, a_transform_whose_function_takes_its_grid_away_moves_nothing) {
    const struct {
        const char* what;
        std::string takes_away;
    } cases[] = {
        {"closes the world", "close_world()"},
        {"closes and cleans away its area",
         "open_area('field', 10, 10) set_cur_area('field') close_area('yard') clean_areas()"},
        {"makes the area and grid anew",
         "close_area('yard') clean_areas() open_area('yard', 10, 10) set_cur_area('yard')"
         " add_blockgrid('yard', 'house', " +
             std::string(house_types) + ")"},
    };
    for (const auto& c : cases) {
        delete cur_world;
        cur_world = nullptr;
        write_stackmap({{{1, 1}, 2}});
        open_yard();
        const lines log = lines_of(
            "local done\n"
            "blockgrid_transform_loc('house', function(x, y)\n"
            "  if not done then done = true " +
            c.takes_away +
            " end\n"
            "  return x + 1, y\n"
            "end)");
        ASSERT_FALSE(log.empty()) << c.what;
        EXPECT_EQ(log.back(),
                  "* script blockgrid transform loc fatal: can't find blockgrid ``house''")
            << c.what;
    }
    // The grid made anew during the call kept its stacks where its file put them.
    EXPECT_EQ(results("#blockgrid_get_stack('house', 1, 1), #blockgrid_get_stack('house', 2, 1)"),
              "2 0");
}

TEST_F(api_blockgrid, a_stack_map_naming_a_type_its_grid_lacks_keeps_the_other_blocks) {
    // Written by a grid that had lava too; read by one that lacks it. The blocks above a lava
    // block follow directly, whether or not the reading grid has an air type.
    ref<blockgrid> writer = make_grid(L, "{stone = {}, lava = {}}", 10, 10);
    put(*writer, 2, 3, {"stone", "lava", "stone"});
    put(*writer, 5, 5, {"lava"});
    std::ostringstream out;
    writer->save_stackmap(out);
    for (const std::string types : {"{stone = {}}", "{stone = {}, air = {}}"}) {
        SCOPED_TRACE(types);
        write("world/yard/house.stackmap", out.str());
        delete cur_world;
        cur_world = nullptr;
        const lines got = lines_of(
            "open_world() open_area('yard', 10, 10) set_cur_area('yard')"
            " add_blockgrid('yard', 'house', " +
            types + ") area_save('yard')");
        EXPECT_EQ(std::count(got.begin(), got.end(),
                             "! blockgrid load stackmap warning: unrecognized type ``lava''; will "
                             "ignore these blocks"),
                  1);
        EXPECT_EQ(results("unpack(blockgrid_get_stack('house', 2, 3))"), "stone stone");
        EXPECT_EQ(results("#blockgrid_get_stack('house', 5, 5)"), "0");

        // The next save writes what the grid holds.
        ref<blockgrid> back = make_grid(L, types, 10, 10);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(back->load_stackmap(folder.read("world/yard/house.stackmap")));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(stack_text(*back, 2, 3), "stone stone");
        EXPECT_EQ(stack_text(*back, 5, 5), "");
    }
}
