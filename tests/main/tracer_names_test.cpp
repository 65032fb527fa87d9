// The leak tracer of the real game counts a fixed set of classes and no others. A game that
// makes a terrain, a block grid from its stack map, a sprite with a sound and a cube, and
// searches a path across its area, asks tracer_count once frames have drawn them, dumps the
// tracer, and exits: the game's answers, its dump and its shut-down report know only the
// named classes, and the search's as any other. The game says when it is done; no step waits
// a time.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>

#include "driven_game.h"
#include "guide_text.h"
#include "support/glob_bytes.h"
#include "support/temp_folder.h"

namespace {

// Every class the tracer may count, as a set; nothing else may show in its answers or reports.
std::set<std::string> traced_names() {
    std::istringstream words(
        "area astar_end_point_fn astar_search_node astar_search_node_compare_fn blockgrid "
        "blocksurf daytime displaylist fastnoise gateway_edge gateway_map gateway_node image "
        "lenseffect mesh_object mover particle place play renderable renderable_animate "
        "renderable_billboard renderable_chain renderable_compile renderable_cube "
        "renderable_effect renderable_fire renderable_linkage renderable_lualist "
        "renderable_multigrass renderable_pattern renderable_physics renderable_picture "
        "renderable_sound renderable_sway renderable_text renderable_transform "
        "renderable_unbound renderable_union renderable_water rmatrix rngen rstate sample sky "
        "sprite terrain terrasurf texture trigger world");
    std::set<std::string> names;
    for (std::string name; words >> name;) names.insert(name);
    return names;
}

const struct {
    const char* name;
    int count;  // tracer_count's answer while the game plays
} asked[] = {
    // Helpers the game makes (the sprite's soundable, the grid's sections, the terrain's GL
    // buffers) that are no traced class.
    {"soundable", -1},
    {"block_section", -1},
    {"gl_buffer", -1},
    // Traced classes the game made one of each: the scene was built, and is counted.
    {"terrain", 1},
    {"blockgrid", 1},
    {"renderable_cube", 1},
    // The path search's records, ordering and end test, all ended with the search.
    {"astar_search_node", 0},
    {"astar_search_node_compare_fn", 0},
    {"astar_end_point_fn", 0},
};

// The stack map of an 8 x 8 grid of the types air and stone whose cell (2, 3) holds two stone
// blocks and every other cell none.
std::string house_stackmap() {
    using glob_bytes::le32;
    std::string bytes = le32(0x33001144) + le32(8) + le32(8) + le32(2);
    for (const std::string name : {"air", "stone"}) bytes += le32(int32_t(name.size())) + name;
    for (int cell = 0; cell < 8 * 8; ++cell)
        bytes += cell == 3 * 8 + 2 ? le32(2) + le32(1) + le32(1) : le32(0);
    return bytes;
}

// The game: its explore mode builds the scene in view of the camera, and its third update,
// after two drawn frames, searches a path, says its length, each asked count and the grid's
// stack, dumps the tracer and exits.
void write_game(const temp_folder& dir) {
    std::string ask;
    for (const auto& each : asked)
        ask += "        WARN('game: tracer_count " + std::string(each.name) +
               " ' .. tracer_count('" + each.name + "'))\n";
    glob_bytes::archive data;
    add_start_into_explore(data);
    data.add("game/explore.lua",
             "explore = {pause_flag = false, time_factor = 1, view_altitude = 14,\n"
             "    view_angle = 0.3, view_center_x = 4, view_center_y = 4, view_center_z = 0,\n"
             "    tilt_angle = 0}\n"
             "function explore.init() end\n"
             "function explore.open()\n"
             "    open_world() open_area('a', 8, 8) set_cur_area('a')\n"
             "    add_terrain('a', 'ground', {})\n"
             "    last_terrain_added('a')\n"
             "    add_blockgrid('a', 'house', {air = {walkthrough_flag = true,\n"
             "        invisible_flag = true}, stone = {}})\n"
             "    add_sprite('a', 'bell', 4, 4, 0)\n"
             "    set_soundable('a', 'bell', {type = 'repeat', sound_name = 'beep',\n"
             "        init_counter = -1, delay = 1})\n"
             "    set_renderable('a', 'bell', {type = 'physics', base = {type = 'cube'}})\n"
             "    warp_camera()\n"
             "end\n"
             "function explore.close() end\n"
             "function explore.mousemotion() end\n"
             "function explore.keydown() end\n"
             "function explore.keypressed() end\n"
             "local update = 0\n"
             "function explore.update(dt)\n"
             "    update = update + 1\n"
             "    if update == 3 then\n"
             "        WARN('game: path ' .. #area_build_path('a', 0.5, 0.5, 0, 6.5, 0.5, 0))\n" +
                 ask +
                 "        WARN('game: house stack ' .. #blockgrid_get_stack('house', 2, 3))\n"
                 "        tracer_dump()\n"
                 "        exit()\n"
                 "    end\n"
                 "end\n");
    glob_bytes::archive world;
    world.add("world/a/house.stackmap", house_stackmap());
    dir.write("data.glob", data.finish());
    dir.write("world.glob", world.finish());
    dir.write("music.glob", glob_bytes::archive().finish());
}

}  // namespace

TEST(TracerNames, OnlyTracedClassesAreCountedAndReported) {
    if (!can_drive()) GTEST_SKIP() << "xdotool and Xvfb are needed to drive the game";
    temp_folder dir;
    write_game(dir);
    std::string output;
    ASSERT_EQ(drive(dir, {}, output), 0) << output;
    const std::string trace = game_trace(dir);

    const std::string count_head = "! game: tracer_count ";
    std::map<std::string, std::string> counts;
    int dumps = 0;
    bool cube_listed = false;
    std::multiset<std::string> class_lines;
    const std::set<std::string> traced = traced_names();
    for (const std::string& line : split_lines(trace)) {
        if (line.rfind(count_head, 0) == 0) {
            const std::string rest = line.substr(count_head.size());
            counts[rest.substr(0, rest.find(' '))] = rest.substr(rest.find(' ') + 1);
        } else if (line.rfind("- class: ", 0) == 0) {
            const std::string name = line.substr(9, line.find(" count: ") - 9);
            EXPECT_EQ(traced.count(name), 1u) << line;
            cube_listed = cube_listed || line == "- class: renderable_cube count: 1";
            class_lines.insert(line);
        } else if (line == "- tracer dump: finished") {
            ++dumps;
        }
    }
    // The grid holds its stack map's blocks, so its sections were made; the soundable played
    // (the game has no sound files, so the loader names the sound it looked for).
    ASSERT_NE(trace.find("! game: house stack 2\n"), std::string::npos) << trace;
    ASSERT_NE(trace.find("! game: path 7\n"), std::string::npos) << trace;
    ASSERT_NE(trace.find("* loader read fatal: couldn't find ``data/sound/beep.wav'' in any glob"),
              std::string::npos)
        << trace;
    for (const auto& each : asked)
        EXPECT_EQ(counts[each.name], std::to_string(each.count)) << each.name;
    // The script's dump while the cube lived, then the shut-down's.
    EXPECT_EQ(dumps, 2) << trace;
    EXPECT_TRUE(cube_listed) << trace;
    // Both list the search's names, with nothing left alive.
    for (const char* name :
         {"astar_search_node", "astar_search_node_compare_fn", "astar_end_point_fn"})
        EXPECT_EQ(class_lines.count("- class: " + std::string(name) + " count: 0"), 2u) << name;
}
