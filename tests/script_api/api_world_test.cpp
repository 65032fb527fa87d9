// The game functions for world and areas, called from Lua.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "script/game_rn.h"
#include "game_api_fixture.h"
#include "shell/globals.h"
#include "util/ofstream_atomic.h"
#include "util/safe_name.h"
#include "util/tracer.h"
#include "world/world.h"

namespace {

// Turns tracing on for every kind of object before the base SetUp, so the counts checked after
// close_world cover every object made from the start.
class api_world : public game_api_fixture {
  protected:
    void SetUp() override {
        tracer_enable("all");
        game_api_fixture::SetUp();
    }
    // A nil global reads as "nil". Numbers are turned into text, and any other type raises a Lua
    // error through luaL_checkstring. The value is popped so the stack stays balanced.
    std::string global_text(const char* name) {
        lua_getglobal(L, name);
        std::string text = lua_isnil(L, -1) ? "nil" : luaL_checkstring(L, -1);
        lua_pop(L, 1);
        return text;
    }
    // Only nil and false read as false; 0 and the empty string read as true.
    bool global_true(const char* name) {
        lua_getglobal(L, name);
        const bool value = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

using lines = std::vector<std::string>;

TEST_F(api_world, without_a_world_every_function_reports_and_returns_nothing) {
    // The fixture has opened no world here, so every call must fail.
    const lines got = lines_of(
        "world_save() clean_areas() set_cur_area('a') open_area('a', 2, 2)"
        " close_area('a') r1 = get_cur_area() r2 = is_area_open('a') r3 = get_player_inside()"
        " r4 = area_save_table_version('a') r5 = get_area_dir('a')");
    // open_area logs its opening line before it finds there is no world. close_area and the other
    // lookups by area report the area as missing rather than the world.
    EXPECT_EQ(
        got,
        (lines{"* script world save fatal: no world", "* script clean areas fatal: no world",
               "* script set cur area fatal: no world", "- script open area: opening a, size 2, 2",
               "* script open area fatal: no world",
               "* script close area fatal: can't find area ``a''",
               "! script get cur area warning: no cur world or no cur area",
               "* script get player inside fatal: no current area",
               "* script area save table version fatal: can't find area ``a''",
               "* script get area dir fatal: couldn't find area ``a''"}));
    // Without an area, get_cur_area gives an empty string and is_area_open gives false; r3 and r4
    // are nil. r5 is not checked.
    EXPECT_EQ(global_text("r1"), "");
    EXPECT_FALSE(global_true("r2"));
    EXPECT_EQ(global_text("r3"), "nil");
    EXPECT_EQ(global_text("r4"), "nil");
}

TEST_F(api_world, open_world_twice_makes_one_world) {
    // The second open_world doesn't make a new world, yet both calls load gateways.
    const lines got = lines_of("open_world() open_world()");
    EXPECT_EQ(
        std::count(got.begin(), got.end(), "- script open world: no world set, so creating it"), 1);
    EXPECT_EQ(std::count(got.begin(), got.end(), "- world open: loading gateways"), 2);
    ASSERT_NE(cur_world, nullptr);
    // The world keeps the fixture's Lua state.
    EXPECT_EQ(cur_world->lua_state, L);
}

TEST_F(api_world, close_world_clears_and_a_new_one_can_follow) {
    // Closing when there is no world still logs, and shows a count of 0.
    EXPECT_EQ(lines_of("close_world()"), (lines{"- script close world: clearing world (0)"}));
    run_lua("open_world() open_area('a', 3, 3) set_cur_area('a') add_sprite('a', 's', 1, 2, 3)");
    run_lua("close_world()");
    EXPECT_EQ(cur_world, nullptr);
    // A count of 0 for each kind shows that closing the world freed the world, its area and its
    // sprite.
    for (const char* name : {"world", "area", "sprite", "particle", "daytime"})
        EXPECT_EQ(tracer_count(name), 0) << name;
    run_lua("open_world()");
    EXPECT_NE(cur_world, nullptr);
    // The new world starts empty: area ``a'' is not carried over.
    EXPECT_TRUE(cur_world->areas.empty());
}

TEST_F(api_world, open_area_logs_numbers_as_passed_and_truncates) {
    run_lua("open_world()");
    // The log shows the numbers as passed, but the size is truncated to 10 by 7.
    const lines got = lines_of("open_area('a', 10.9, 7.2)");
    EXPECT_EQ(got.front(), "- script open area: opening a, size 10.9, 7.2");
    ASSERT_TRUE(cur_world->find_area("a"));
    EXPECT_EQ(cur_world->find_area("a")->size, (vecco<int, 2>(10, 7)));
}

namespace {
// A nested area name of `bytes` bytes: folders of 200 bytes, then one shorter name.
std::string nested_name(size_t bytes) {
    std::string name;
    while (name.size() + 201 <= bytes) name += std::string(200, 'a') + '/';
    // For example, 450 bytes gives two 201-byte folders with their slashes, then 48 ``b'' bytes.
    // When bytes is a multiple of 201, the name ends in ``/'' with no final part.
    return name + std::string(bytes - name.size(), 'b');
}
}  // namespace

// open_area takes only names whose every file area_save can write: the longest area name
// with the longest terrain and grid names saves all its files; one byte more, a folder name
// longer than the system makes, or a longer terrain or grid name is refused where it enters.
TEST_F(api_world, every_area_name_open_area_takes_can_be_saved) {
    // The bytes, not the disk, are under test.
    values.set(ofstream_atomic::sync_to_disk, [](const std::string&) { return 0; });
    // A global table ``world'' is made; the area's entry is set before its table version is saved.
    run_lua("open_world() world = {}");
    // The longest path is the folder's full path, "/" and a 255-byte file name, under 4,096.
    const size_t longest_bytes = max_safe_name_bytes - 1 - 1 - 255 -
                                 (std::filesystem::current_path() / "world/").string().size();
    // Taking max_safe_name_bytes as the 4096 named in the refusal, a 30-byte working path with
    // ``world/'' leaves 4096 - 2 - 255 - 30 = 3809 bytes.
    const std::string longest = nested_name(longest_bytes);
    // The longest terrain and grid name; one more byte makes the refused cases below.
    const std::string file(max_area_file_name_bytes, 'f');
    // The earlier log is dropped so that only this script's lines are checked.
    take_log();
    run_lua("open_area('" + longest + "', 4, 4) world['" + longest +
            "'] = {data = {1}} add_terrain('" + longest + "', '" + file + "', {}) add_blockgrid('" +
            longest + "', '" + file + "', {}) area_save('" + longest +
            "') version = area_save_table_version('" + longest + "')");
    // The terrain has no texture: only the loader's lines about it are expected.
    for (const std::string& line : take_log()) {
        // Lines about globbing or loading the missing texture are skipped. No other line may be
        // fatal, and the printout is cut to 200 bytes because the names are thousands of bytes
        // long.
        if (line.find("glob") == std::string::npos && line.find("load") == std::string::npos) {
            EXPECT_NE(line[0], '*') << line.substr(0, 200);
        }
    }
    // The four files a save writes for this area: places, the terrain's altitude map, the grid's
    // stack map and the first table version.
    const std::vector<std::string> saved_files = {
        "/places.dat", "/" + file + ".altimap", "/" + file + ".stackmap", "/table_versions/0.dat"};
    for (const std::string& saved : saved_files)
        EXPECT_TRUE(std::filesystem::exists("world/" + longest + saved)) << saved;
    // The first table version saved is number 0.
    EXPECT_EQ(global_text("version"), "0");

    const std::string refused =
        " bytes could not be saved: with the working folder's path and a file name of 255 "
        "bytes its paths reach 4096 bytes, or it holds a folder name over 255 bytes";
    const struct {
        std::string call;
        std::string line;
    } cases[] = {
        {"open_area('" + nested_name(longest_bytes + 1) + "', 4, 4)",
         "* script open area fatal: the files of an area name of " +
             std::to_string(longest_bytes + 1) + refused},
        {"open_area('" + std::string(256, 'c') + "', 4, 4)",
         "* script open area fatal: the files of an area name of 256" + refused},
        {"add_terrain('" + longest + "', '" + file + "g', {})",
         "* script add terrain fatal: terrain name ``" + file + "g'' is not a safe file name"},
        {"add_blockgrid('" + longest + "', '" + file + "g', {})",
         "* script add blockgrid fatal: grid name ``" + file + "g'' is not a safe file name"},
    };
    for (const auto& c : cases) {
        const lines got = lines_of(c.call);
        // Each refusal must be logged exactly once.
        EXPECT_EQ(std::count(got.begin(), got.end(), c.line), 1) << c.line;
    }
    // Only the longest name was opened; the refused names add no area.
    EXPECT_EQ(cur_world->areas.size(), 1u);
}

TEST_F(api_world, open_area_refuses_open_names_unsafe_names_and_bad_sizes) {
    // A closed area counts as open until it is cleaned, so opening ``a'' again is refused.
    run_lua("open_world() open_area('a', 4, 4) close_area('a')");
    const struct {
        const char* call;
        const char* line;
    } cases[] = {
        {"open_area('a', 4, 4)", "* script open area fatal: area ``a'' is already open"},
        {"open_area('../up', 4, 4)",
         "* script open area fatal: area name ``../up'' is not a safe folder name"},
        {"open_area('/abs', 4, 4)",
         "* script open area fatal: area name ``/abs'' is not a safe folder name"},
        {"open_area('', 4, 4)",
         "* script open area fatal: area name ``'' is not a safe folder name"},
        {"open_area('z', 0.5, 4)",
         "* script open area fatal: size 0, 4 of area ``z'' is outside 1 to 256"},
        {"open_area('z', 4, 257)",
         "* script open area fatal: size 4, 257 of area ``z'' is outside 1 to 256"},
        {"open_area('z', -1, 4)",
         "* script open area fatal: size -1, 4 of area ``z'' is outside 1 to 256"},
        {"open_area('z', 0/0, 4)",
         "* script open area fatal: size 0, 4 of area ``z'' is outside 1 to 256"},
        {"open_area('z', 1e300, 4)",
         "* script open area fatal: size 2147483647, 4 of area ``z'' is outside 1 to 256"},
    };
    // Each call logs its opening line and then its one refusal. Sizes are truncated, so 0.5 and
    // NaN give 0, 1e300 is clamped to 2147483647, and -1 stays -1.
    for (const auto& c : cases) {
        const lines got = lines_of(c.call);
        ASSERT_EQ(got.size(), 2u) << c.call;
        EXPECT_EQ(got[1], c.line);
    }
    // No refused call added an area.
    EXPECT_EQ(cur_world->areas.size(), 1u);
    // 256 and 1 are the edges of the range, and both are taken.
    run_lua("open_area('z', 256, 1)");
    EXPECT_TRUE(cur_world->find_area("z"));
}

TEST_F(api_world, closed_area_counts_as_open_until_cleaned) {
    run_lua(
        "open_world() open_area('a', 4, 4) close_area('a') r1 = is_area_open('a')"
        " clean_areas() r2 = is_area_open('a')");
    EXPECT_TRUE(global_true("r1"));
    EXPECT_FALSE(global_true("r2"));
}

TEST_F(api_world, neighbours_offsets_and_current_area) {
    run_lua("open_world() open_area('a', 4, 4) open_area('b', 4, 4)");
    const lines got = lines_of(
        "set_area_neighbour('a', 'n', 'b') set_area_neighbour('a', 'north', 'b')"
        " set_area_neighbour('nowhere', 'n', 'b') set_world_offset('a', 1.9, -1.9, 0.5)"
        " set_world_offset('nowhere', 1, 1, 1) r1 = get_cur_area()");
    EXPECT_EQ(got, (lines{"* script set area neighbour fatal: uknown side type ``north''",
                          "* script set area neighbour fatal: can't find area ``nowhere''",
                          "* script set terrain world offset fatal: couldn't find area ``nowhere''",
                          "! script get cur area warning: no cur world or no cur area"}));
    const ref<area> a = cur_world->find_area("a");
    EXPECT_EQ(a->neighbours[north], "b");
    EXPECT_EQ(a->world_offset, (vecco<double, 3>(1, -1, 0)));
    // The flag is cleared first so that the test can show set_cur_area setting it.
    values.set(framepause_flag, false);
    run_lua("set_cur_area('b') r2 = get_cur_area()");
    EXPECT_TRUE(framepause_flag);
    EXPECT_EQ(global_text("r2"), "b");
}

TEST_F(api_world, copy_map_edge_reads_all_then_looks_up_in_order) {
    run_lua("open_world() open_area('a', 10, 8) open_area('b', 10, 8)");
    const lines got = lines_of(
        "copy_map_edge('x', 0, 'y', 0) copy_map_edge('a', 0, 'y', 0)"
        " copy_map_edge('a', 5, 'b', 1) copy_map_edge('a', 0, 'b', 1) copy_map_edge('a', 3, 'b', "
        "1)");
    EXPECT_EQ(got, (lines{"* script copy map edge fatal: couldn't find source area ``x''",
                          "* script copy map edge fatal: couldn't find dest area ``y''",
                          "* world copy map edge fatal: sides 5 and 1 must be 0 to 3",
                          "* world copy map edge fatal: mismatched edge sizes"}));
}

TEST_F(api_world, table_versions_and_area_folder) {
    run_lua(
        "open_world() open_area('a', 4, 4) world = {a = {data = {1, 2, x = 'y'}}}"
        " v0 = area_save_table_version('a') v1 = area_save_table_version('a')"
        " r = area_restore_table_version('a') dir = get_area_dir('a')");
    // Versions count up from 0 with each save. Restoring here gives -1.
    EXPECT_EQ(global_number("v0"), 0);
    EXPECT_EQ(global_number("v1"), 1);
    EXPECT_EQ(global_number("r"), -1);
    EXPECT_EQ(global_text("dir"), "world/a");
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "world/a/table_versions/1.dat"));
    std::filesystem::remove(folder.path() / "world/a/table_versions/0.dat");
    // Once 0.dat is removed, the next save takes number 0 again even though 1.dat is there.
    run_lua("v = area_save_table_version('a')");
    EXPECT_EQ(global_number("v"), 0);
}

TEST_F(api_world, scan_all_area_tags_reads_folder_names) {
    // Only three folders give tags: ow_0_0 gives 0,0,0, b1_2_3 gives 2,3,-1 and h4_-5_6x gives
    // -5,6,4. x_1_1 is warned about, while ow_1 and b2_a_1_2 are passed over with no line.
    for (const char* name : {"ow_0_0", "b1_2_3", "x_1_1", "h4_-5_6x", "ow_1", "b2_a_1_2"})
        std::filesystem::create_directories(folder.path() / "world" / name);
    // A plain file in the world folder gives neither a tag nor a warning.
    write("world/gateways.dat", "");
    take_log();
    run_lua("tags = scan_all_area_tags() n = #tags");
    const lines got = take_log();
    EXPECT_EQ(
        got, (lines{"! script scan all area tags warning: unrecognized path x_1_1, not scanning"}));
    ASSERT_EQ(global_number("n"), 3);
    run_lua(
        "seen = {} for i, t in ipairs(tags) do seen[t.x .. ',' .. t.y .. ',' .. t.z] = true end"
        " ok = seen['0,0,0'] and seen['2,3,-1'] and seen['-5,6,4']");
    EXPECT_TRUE(global_true("ok"));
}

TEST_F(api_world, scan_without_a_world_folder_gives_an_empty_list) {
    // With no world folder the scan still returns a table, one of length 0.
    run_lua("n = #scan_all_area_tags()");
    EXPECT_EQ(global_number("n"), 0);
}

TEST_F(api_world, reload_and_save_and_player_inside) {
    run_lua(
        "open_world() open_area('a', 4, 4) set_cur_area('a') add_sprite('a', 's', 0, 0, 0)"
        " area_reload('a') r1 = has_sprite('a', 's') r2 = (get_player_inside() == false)");
    EXPECT_FALSE(global_true("r1"));
    EXPECT_TRUE(global_true("r2"));
    const lines got = lines_of("area_reload('q') area_save('q') area_save('a')");
    // Saving logs each of its steps in this order.
    EXPECT_EQ(got,
              (lines{"* script area reload fatal: can't find area ``q''",
                     "* script area save fatal: can't find area ``q''", "- area save: area ``a''",
                     "- area save: refreshing physics", "- area save: merging gateways",
                     "- area merge gateways: merging...", "- area save: saving terrain altimaps",
                     "- area save: saving blockgrid stackmaps", "- area save: saving places"}));
}

}  // namespace

namespace {

std::string le32(int value) {
    std::string bytes(4, '\0');
    // Writes the low byte first, so le32(2) is the byte 2 followed by three zero bytes. Negative
    // values go through unsigned, so they are written in two's complement.
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((unsigned(value) >> (8 * i)) & 0xff);
    return bytes;
}

}  // namespace

TEST_F(api_world, an_area_whose_files_were_not_read_whole_saves_nothing_over_them) {
    const struct {
        std::string file;
        std::string bytes;
        const char* adds;
    } cases[] = {
        // Not a stack map at all: the grid stays empty, and an empty grid must not be saved.
        {"world/yard/house.stackmap", "not a stack map", "add_blockgrid('yard', 'house', {})"},
        // An altitude map cut short keeps the description's altitudes.
        {"world/yard/ground.altimap", le32(0x44112255) + le32(10) + le32(10) + "cut",
         "add_terrain('yard', 'ground', {})"},
        // The second place is cut short: the first alone was read.
        {"world/yard/places.dat", le32(2) + le32(1) + "a" + le32(0) + le32(5), ""},
    };
    for (const auto& c : cases) {
        // Each case writes one damaged file before the area opens, saves, and checks that those
        // bytes are still there and that the refusal was logged once.
        write(c.file, c.bytes);
        const lines got = lines_of(std::string("open_world() open_area('yard', 10, 10) ") + c.adds +
                                   " area_save('yard') close_world()");
        EXPECT_EQ(folder.read(c.file), c.bytes) << c.file;
        EXPECT_EQ(std::count(got.begin(), got.end(),
                             "* area save fatal: area ``yard'' could not read ``" + c.file +
                                 "'' whole when it opened; nothing is saved, so the file keeps "
                                 "what it holds"),
                  1)
            << c.file;
        // Fails only if places.dat was written while the damaged file was some other file: a
        // refused save writes none of the area's files.
        EXPECT_FALSE(std::filesystem::exists(folder.file("world/yard/places.dat")) &&
                     c.file != "world/yard/places.dat")
            << "nothing else of the area was written";
        // The damaged file is removed so that the next case starts from a folder without it.
        std::filesystem::remove(folder.file(c.file));
    }
    // Once the damaged file is gone, the area saves again.
    lines_of("open_world() open_area('yard', 10, 10) area_save('yard') close_world()");
    // With nothing damaged, the save writes places.dat holding only a count of zero.
    EXPECT_EQ(folder.read("world/yard/places.dat"), le32(0));
}
