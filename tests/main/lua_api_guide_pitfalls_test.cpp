// What the Lua guide says about the places where new games tripped, checked against the
// engine in a real Lua state: barriers, path movers that keep the path they found, names that
// open nothing, routes that see the last save, quiet route questions, the warp transition's two
// directions, tile tables, a new sprite's previous position, saves landing at the end of the
// frame, a slot's answer, a deleted sprite closed with its area, game time, and what a
// playback reads back.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>

#include "SDL.h"
#include "audio/sstate.h"
#include "guide_game_fixture.h"
#include "guide_text.h"
#include "render/trans_warp.h"
#include "shell/frame_loop.h"
#include "shell/playcontroller_live.h"
#include "shell/playcontroller_playback.h"
#include "shell/playcontroller_record.h"
#include "support/glob_bytes.h"
#include "support/process_values.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/save_scope.h"

using testing::HasSubstr;

namespace {

// SDL's dummy video driver for one test: the games that later tests start inherit the
// environment, and must find the display.
class dummy_video_driver {
  public:
    dummy_video_driver() {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (driver) kept = driver;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
    ~dummy_video_driver() {
        if (kept)
            setenv("SDL_VIDEODRIVER", kept->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }

  private:
    std::optional<std::string> kept;
};

class guide_pitfalls : public guide_game_fixture {
  protected:
    void update_world(double dt) {
        sstate listener;
        cur_world->update(listener, dt);
    }
    // An area of flat ground at the altitude, made current.
    void flat_area(const std::string& name, int size, double altitude) {
        const std::string n = std::to_string(size - 1);
        run_lua("open_area('" + name + "', " + std::to_string(size) + ", " + std::to_string(size) +
                ") set_cur_area('" + name + "') add_terrain('" + name +
                "', 'ground', {}) for x = 0, " + n + " do for y = 0, " + n +
                " do set_terrain_altitude('ground', x, y, " + std::to_string(altitude) +
                ") end end last_terrain_added('" + name + "')");
    }
    // An 8-tile yard with the place "home" west of x = 4 and "field" east of it; with `gate`,
    // a wall named "gate" stands across the yard at x = 4.
    void yard_of_two_places(bool gate) {
        run_lua("open_world()");
        flat_area("yard", 8, 0);
        if (gate)
            run_lua(
                "for y = 0, 7 do for level = 0, 2 do"
                " inc_barrier('yard', 4, y, level, 'gate', 'gate') end end");
        run_lua(
            "add_place('yard', 'home') set_place_tile('yard', 'home', 1, 3, 0, true)"
            " add_place('yard', 'field') set_place_tile('yard', 'field', 6, 3, 0, true)");
    }
};

// A barrier blocks as a wall of levels from 0 up whose top is more than a step above the
// walker's ground; shorter walls, single levels and walls not standing on level 0 are climbed
// or ignored, quietly. Requirement names open it for paths, never for collide.
TEST_F(guide_pitfalls, ABarrierBlocksOnlyAsAWallFromLevelZeroTallerThanAStep) {
    const struct {
        double ground;
        int first, last;
        bool blocks;
    } cases[] = {
        {-1, 0, 4, true},   // top at -2.5, 1.5 above the yard
        {-1, 0, 6, true},   // taller still
        {-1, 0, 3, false},  // top at -2, a step of 1 onto it
        {-1, 4, 4, false},  // one level
        {-1, 1, 5, false},  // not standing on level 0
        {0, 0, 2, true},    // on ground at 0, three levels do
        {0, 0, 1, false},
    };
    run_lua("open_world()");
    int row = 0;
    for (const auto& each : cases) {
        const std::string area = "yard" + std::to_string(row++);
        const std::string g = std::to_string(each.ground);
        SCOPED_TRACE(area);
        flat_area(area, 8, each.ground);
        // A wall across the area at x = 4.
        take_log();
        run_lua("for y = 0, 7 do for level = " + std::to_string(each.first) + ", " +
                std::to_string(each.last) + " do inc_barrier('" + area +
                "', 4, y, level, 'gate', 'gate') end end");
        EXPECT_THAT(take_log(), testing::IsEmpty());
        expect_facts({
            {"area_check_path_step('" + area + "', 4.5, 3.5, " + g + ")",
             each.blocks ? "false" : "true"},
            {"#area_build_path('" + area + "', 1.5, 3.5, " + g + ", 6.5, 3.5, " + g + ") > 0",
             each.blocks ? "false" : "true"},
            {"#area_build_path('" + area + "', 1.5, 3.5, " + g + ", 6.5, 3.5, " + g +
                 ", 0, {'gate'}) > 0",
             "true"},
        });
        // A walker heading east through the wall under collide.
        run_lua("add_sprite('" + area + "', 'w', 2.5, 3.5, " + g +
                ") local b = get_sprite_particle('" + area +
                "', 'w') b.prev_p_x, b.prev_p_y, b.prev_p_z = b.p_x, b.p_y, b.p_z"
                " set_sprite_particle('" +
                area + "', 'w', b) set_mover('" + area +
                "', 'w', {type = 'union', movers = {{type = 'line', x = 6.5, y = 3.5, z = " + g +
                ", speed = 4, disable_turning = true}, {type = 'collide'}}})");
        update_area(40, 0.05);
        const double x = std::stod(text_of("get_sprite_particle('" + area + "', 'w').p_x"));
        if (each.blocks)
            EXPECT_NEAR(x, 3.9, 1e-6);
        else
            EXPECT_GT(x, 6);
    }
    const std::string barrier = folded_section("#### Raising a barrier: a gate");
    EXPECT_THAT(barrier, HasSubstr("levels 0 to 2 (top at -1.5) block"));
    EXPECT_THAT(barrier, HasSubstr("it takes levels 0 to 4 (top at -2.5)"));
    EXPECT_THAT(barrier, HasSubstr("`collide` knows no requirement names"));
}

// The guide's gate shuts and opens the tiles it names on a yard at altitude -1.
TEST_F(guide_pitfalls, TheGuidesGateShutsAndOpens) {
    const std::string recipe = example_after("#### Raising a barrier: a gate");
    ASSERT_THAT(recipe, HasSubstr("function set_gate(shut)"));
    run_lua("open_world()");
    flat_area("yard", 16, -1);
    run_lua(recipe);
    const std::string step = "area_check_path_step('yard', 10.5, 5.5, -1)";
    EXPECT_EQ(text_of(step), "true");
    run_lua("set_gate(true)");
    EXPECT_EQ(text_of(step), "false");
    EXPECT_EQ(text_of("area_check_path_step('yard', 10.5, 7.5, -1)"), "true");
    run_lua("set_gate(false)");
    EXPECT_EQ(text_of(step), "true");
    take_log();
    // Raised twice, one lowering leaves it shut.
    run_lua("set_gate(true) set_gate(true) set_gate(false)");
    EXPECT_EQ(text_of(step), "false");
}

// No route: world_build_path writes its "*" line, area_build_path answers an empty list
// and writes nothing.
TEST_F(guide_pitfalls, OnlyAreaBuildPathAsksForARouteQuietly) {
    yard_of_two_places(true);
    run_lua("area_save('yard')");
    EXPECT_THAT(
        lines_of("route = world_build_path('home', 'field')"),
        testing::ElementsAre("* script world build path fatal: can't build a path from ``home'' to "
                             "``field''"));
    EXPECT_THAT(lines_of("steps = area_build_path('yard', 1.5, 3.5, 0, 6.5, 3.5, 0)"),
                testing::IsEmpty());
    EXPECT_EQ(text_of("#steps"), "0");
    EXPECT_THAT(folded_section("### Paths and gateway nodes"),
                HasSubstr("`#area_build_path(area, x, y, z, goal_x, goal_y, goal_z) == 0` means "
                          "no route inside the area, quietly"));
}

// A path mover finds its path once, on its first step with time: a gate shut after that is
// walked through and one opened after that is not used, until the script gives the walker a
// new path mover from where it stands. With no path at all it puts the walker at its
// destination at once, beyond the gate; area_build_path tells that beforehand.
TEST_F(guide_pitfalls, APathMoverKeepsThePathItFoundOnItsFirstStep) {
    const std::string recipe = example_after("#### Raising a barrier: a gate");
    const struct {
        const char* why;
        bool gap;           // a way round the ridge at row 13
        bool shut;          // the gate when the path is found
        const char* then;   // after the first step
        bool through_gate;  // walked over the gate's tiles
        bool round;         // walked through the gap
        bool at_once;       // at the destination after the first step
    } cases[] = {
        {"found through the open gate, shut after", true, false, "set_gate(true)", true, false,
         false},
        {"found round the shut gate, opened after", true, true, "set_gate(false)", false, true,
         false},
        {"opened, and a new mover from where the walker stands", true, true,
         "set_gate(false) walk()", true, false, false},
        {"no path at all", false, true, "", false, false, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        run_lua("open_world()");
        // The guide's yard at -1, a ridge 3 high along x = 10 but at the gate's tiles.
        flat_area("yard", 16, -1);
        run_lua(recipe);
        run_lua(std::string("for y = 0, 15 do if (y < 4 or y > 6) and ") +
                (each.gap ? "y ~= 13" : "true") +
                " then set_terrain_altitude('ground', 10, y, -4) end end"
                " last_terrain_added('yard')"
                " function walk() set_mover('yard', 'w', {type = 'path', speed = 4,"
                " x = 13.5, y = 5.5, z = -1}) end"
                " add_sprite('yard', 'w', 6.5, 5.5, -1) walk()");
        if (each.shut) run_lua("set_gate(true)");
        EXPECT_EQ(text_of("#area_build_path('yard', 6.5, 5.5, -1, 13.5, 5.5, -1) == 0"),
                  each.at_once ? "true" : "false");
        bool gate = false, gap = false, arrived_at_once = false;
        const auto at = [&](const char* axis) {
            return std::stod(text_of(std::string("get_sprite_particle('yard', 'w').p_") + axis));
        };
        for (int step = 0; step < 400 && !(at("x") == 13.5 && at("y") == 5.5); ++step) {
            update_area(1, 0.05);
            if (step == 0) {
                arrived_at_once = at("x") == 13.5 && at("y") == 5.5;
                run_lua(each.then);
            }
            const int x = static_cast<int>(at("x")), y = static_cast<int>(at("y"));
            gate = gate || (x == 10 && y >= 4 && y <= 6);
            gap = gap || (x == 10 && y == 13);
        }
        EXPECT_EQ(at("x"), 13.5);
        EXPECT_EQ(at("y"), 5.5);
        EXPECT_EQ(gate, each.through_gate);
        EXPECT_EQ(gap, each.round);
        EXPECT_EQ(arrived_at_once, each.at_once);
        run_lua("close_world()");
    }
    const std::string path = folded_section("#### `path`");
    EXPECT_THAT(path, HasSubstr("finds its path once, on its first step with time"));
    EXPECT_THAT(path, HasSubstr("give the walker a new `path` mover from where it stands"));
    EXPECT_THAT(path, HasSubstr("at its destination at once, through any wall"));
    const std::string barrier = folded_section("#### Raising a barrier: a gate");
    EXPECT_THAT(barrier, HasSubstr("the paths found from then on"));
    EXPECT_THAT(barrier, HasSubstr("`path` mover already walking keeps its path"));
}

// The requirement names of add_req open nothing: not the step test, the paths, a path mover
// or the gateway walks; no function gives them back.
TEST_F(guide_pitfalls, AddReqOpensNoBarrier) {
    yard_of_two_places(true);
    run_lua(
        "add_req('yard', 'gate') area_save('yard')"
        " add_sprite('yard', 'w', 1.5, 3.5, 0) set_mover('yard', 'w', {type = 'path',"
        " speed = 4, x = 6.5, y = 3.5, z = 0})");
    take_log();
    expect_facts({
        {"area_check_path_step('yard', 4.5, 3.5, 0)", "false"},
        {"#area_build_path('yard', 1.5, 3.5, 0, 6.5, 3.5, 0)", "0"},
        {"select('#', world_build_path('home', 'field'))", "0"},
    });
    update_area(1, 0.05);
    EXPECT_THAT(take_log(), testing::Contains("! mover path build path warning: path is 0"));
    std::set<std::string> req_functions;
    for (const std::string& name : registered_names())
        if (name.find("req") != std::string::npos) req_functions.insert(name);
    EXPECT_EQ(req_functions, (std::set<std::string>{"add_req", "del_req"}));
    const std::string places = folded_section("### Places, triggers and requirements");
    EXPECT_THAT(places, HasSubstr("Nothing in the engine reads this set"));
    EXPECT_THAT(places, HasSubstr("no function gives it back, and it is not saved"));
}

// The gateway graph holds an area's walks as they stood at its last save: saved with both
// gates shut, the walk between the places records both names, and lowering the gates later
// opens no route without them; saved with the gates open, routes keep going through them
// after they shut.
TEST_F(guide_pitfalls, TheRouteGraphKeepsTheBarriersOfTheLastSave) {
    const struct {
        const char* why;
        bool shut_at_save, shut_now;
        bool saved_again;   // after the gates changed
        const char* names;  // world_build_path's last argument
        bool route;
    } cases[] = {
        {"saved shut, lowered, no names", true, false, false, "{}", false},
        {"saved shut, lowered, both names", true, false, false, "{'g1', 'g2'}", true},
        {"saved shut, lowered, one name of two", true, false, false, "{'g1'}", false},
        {"saved open, shut since, no names", false, true, false, "{}", true},
        {"saved open, shut and saved again, no names", false, true, true, "{}", false},
    };
    int row = 0;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        // Ridges 3 high along x = 5 and x = 10, each with a gate at row 3; home west of both,
        // the field east of both. A new world for each row, and a new area: a saved one is
        // read again.
        run_lua("open_world()");
        const std::string area = "yard" + std::to_string(row++);
        flat_area(area, 16, 0);
        run_lua("area = '" + area +
                "' for y = 0, 15 do if y ~= 3 then set_terrain_altitude('ground', 5, y, -3)"
                " set_terrain_altitude('ground', 10, y, -3) end end last_terrain_added(area)"
                " function gates(shut) for _, g in ipairs({{'g1', 5}, {'g2', 10}}) do"
                " for level = 0, 2 do if shut then inc_barrier(area, g[2], 3, level, g[1], g[1])"
                " else dec_barrier(area, g[2], 3, level, g[1]) end end end end"
                " add_place(area, 'home') set_place_tile(area, 'home', 2, 3, 0, true)"
                " add_place(area, 'field') set_place_tile(area, 'field', 13, 3, 0, true)");
        if (each.shut_at_save) run_lua("gates(true)");
        run_lua("area_save(area)");
        if (each.shut_at_save != each.shut_now)
            run_lua(std::string("gates(") + (each.shut_now ? "true" : "false") + ")");
        if (each.saved_again) run_lua("area_save(area)");
        const std::vector<std::string> lines =
            lines_of(std::string("route = world_build_path('home', 'field', ") + each.names + ")");
        EXPECT_EQ(text_of("route ~= nil"), each.route ? "true" : "false");
        EXPECT_EQ(lines.empty(), each.route);
        run_lua("close_world()");
    }
    const std::string graph = folded_section("### Paths and gateway nodes");
    EXPECT_THAT(graph, HasSubstr("as they stood at its last `area_save`"));
    EXPECT_THAT(graph, HasSubstr("Save an area with every gate shut"));
    EXPECT_THAT(graph, HasSubstr("pass the names of the gates open now to `world_build_path`"));
}

// A save whose gateway merge is refused still writes the area's files, and the area leaves
// the graph: the route that its earlier save made is gone until a save of it is accepted.
TEST_F(guide_pitfalls, ARefusedGatewayMergeStillSavesTheAreaAndDropsItsRoutes) {
    yard_of_two_places(false);
    run_lua("area_save('yard')");
    EXPECT_THAT(lines_of("route = world_build_path('home', 'field')"), testing::IsEmpty());
    std::filesystem::remove_all(folder.file("world/yard"));
    std::filesystem::create_directories(folder.file("world/yard"));
    // No walk is allowed a step.
    const gateway::walk_limits none{0, gateway::walk_limits().expanded};
    cur_world->find_area("yard")->save(none);
    EXPECT_TRUE(std::filesystem::exists(folder.file("world/yard/places.dat")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("world/yard/ground.altimap")));
    // The area's dest nodes are gone with its walks.
    EXPECT_THAT(lines_of("route = world_build_path('home', 'field')"),
                testing::ElementsAre("* script world build path fatal: can't find from node "
                                     "``home''"));
    run_lua("area_save('yard')");
    EXPECT_THAT(lines_of("route = world_build_path('home', 'field')"), testing::IsEmpty());
    EXPECT_THAT(folded_section("### World and areas"),
                HasSubstr("is refused, and the area's files are written all the same; the area's "
                          "nodes, its walks and the border links touching them leave the world's "
                          "graph, so no route goes to, from or through the area until a later "
                          "save of it is accepted"));
}

// world/gateways.dat changes only with world_save, and a start reads the graph from it: an
// area save that no world_save follows leaves the next start the graph of the last one, with
// the routes a later wall blocks or a refused merge dropped.
TEST_F(guide_pitfalls, AStartReadsTheGraphOfTheLastWorldSave) {
    const std::string no_route =
        "* script world build path fatal: can't build a path from ``home'' to ``field''";
    const std::string no_node = "* script world build path fatal: can't find from node ``home''";
    const struct {
        const char* why;
        bool refused;      // the second save's merge is refused, else a wall is saved
        bool world_save;   // after the second save
        std::string line;  // of world_build_path at the next start; empty for a route
    } cases[] = {
        {"a wall saved, world_save left out", false, false, ""},
        {"a wall saved, then world_save", false, true, no_route},
        {"a refused merge, world_save left out", true, false, ""},
        {"a refused merge, then world_save", true, true, no_node},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        std::filesystem::remove_all(folder.file("world"));
        yard_of_two_places(false);
        run_lua("area_save('yard') world_save()");
        if (each.refused) {
            const gateway::walk_limits none{0, gateway::walk_limits().expanded};
            cur_world->find_area("yard")->save(none);
        } else {
            run_lua(
                "for y = 0, 7 do for level = 0, 2 do"
                " inc_barrier('yard', 4, y, level, 'gate', 'gate') end end area_save('yard')");
        }
        if (each.world_save) run_lua("world_save()");
        run_lua("close_world() open_world()");
        const std::vector<std::string> lines =
            lines_of("route = world_build_path('home', 'field')");
        if (each.line.empty())
            EXPECT_THAT(lines, testing::IsEmpty());
        else
            EXPECT_THAT(lines, testing::ElementsAre(each.line));
        run_lua("close_world()");
    }
    EXPECT_THAT(folded_section("### Paths and gateway nodes"),
                HasSubstr("`world/gateways.dat` changes only when `world_save` writes it, and a "
                          "start reads the graph from that file"));
    EXPECT_THAT(folded_section("### World and areas"),
                HasSubstr("holds in `world/gateways.dat`, which a start reads, only once "
                          "`world_save` has written the graph"));
}

// "warp" by default starts uncovered and covers the view over 1.5 game seconds; with
// direction true it starts covered and uncovers it in 0.75.
TEST_F(guide_pitfalls, TheWarpTransitionCoversOrUncoversAsTheGuideSays) {
    const struct {
        const char* description;
        double first_cover, last_cover;
        int steps;
    } cases[] = {
        {"{type = 'warp'}", 0, 1, 30},
        {"{type = 'warp', direction = true}", 1, 0, 15},
    };
    run_lua("open_world()");
    flat_area("a", 8, 0);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        run_lua(std::string("set_trans(") + each.description + ")");
        const auto cover = [&] {
            const auto* warp = dynamic_cast<const trans_warp*>(cur_world->trans_ref.get());
            return warp ? warp->progress / trans_warp::full_progress : -1;
        };
        EXPECT_EQ(cover(), each.first_cover);
        int steps = 0;
        for (; text_of("is_trans()") == "true" && steps < 100; ++steps) update_world(0.05);
        EXPECT_NEAR(steps, each.steps, 1);
        EXPECT_EQ(cover(), each.last_cover);
    }
    const std::string warp = folded_section("#### `slide`, `warp`");
    EXPECT_THAT(warp, HasSubstr("thicken for 1.5 game seconds (2 s on the clock)"));
    EXPECT_THAT(warp, HasSubstr("in 0.75 game seconds (1 s on the clock)"));
}

// A place's tiles are keyed x, y and z, not listed.
TEST_F(guide_pitfalls, TilesAreKeyedXYAndZ) {
    run_lua("open_world()");
    flat_area("a", 8, 0);
    run_lua("add_place('a', 'p') set_place_tile('a', 'p', 3, 4, 0, true)");
    expect_facts({
        {"get_place('a', 'p')[1].x", "3"},
        {"get_place('a', 'p')[1].y", "4"},
        {"get_place('a', 'p')[1][1]", "nil"},
        {"get_places('a').p[1].z", "0"},
    });
    const std::string places = folded_section("### Places, triggers and requirements");
    EXPECT_THAT(places, HasSubstr("each a table keyed `x`, `y` and `z`"));
    EXPECT_THAT(places, testing::Not(HasSubstr("{x, y, z} tables")));
}

// A new sprite's previous position is the area's corner: collide walks it from there and
// stops it at a bank on the way, unless the guide's line copies its position first.
TEST_F(guide_pitfalls, ANewSpriteIsWalkedFromTheCornerUnlessItsPreviousPositionIsSet) {
    const std::string sprites = section(guide(), "### Sprites");
    std::smatch line;
    ASSERT_TRUE(
        std::regex_search(sprites, line, std::regex("before the first step: `(local b = [^`]*)`")));
    const struct {
        std::string setup;
        bool stays;
    } cases[] = {{"", false}, {line[1].str(), true}};
    for (const auto& each : cases) {
        run_lua("open_world()");
        flat_area("a", 32, 0);
        // A bank two tiles high across x = 12.
        run_lua(
            "for y = 0, 31 do set_terrain_altitude('ground', 12, y, -2) end"
            " last_terrain_added('a')");
        run_lua("area, name = 'a', 'kart' add_sprite(area, name, 21.5, 27.5, 0) " + each.setup +
                " set_mover(area, name, {type = 'collide'})");
        update_area(1, 0.05);
        EXPECT_EQ(text_of("get_sprite_particle('a', 'kart').p_x") == "21.5", each.stays)
            << text_of("get_sprite_particle('a', 'kart').p_x");
        run_lua("close_world()");
    }
}

// The files of a frame's saves land at its end, or with the slot when save_saveslot answers:
// a stack map the script writes before its save lands is replaced by the saved one, and one
// written after the slot put the save in place keeps the script's bytes.
TEST_F(guide_pitfalls, AFileWrittenBeforeItsSaveLandsIsReplacedByTheSave) {
    values.keep(control);
    values.set(user_folder, folder.path().string() + "/");
    playcontroller_live live;
    control = &live;
    run_lua("open_world()");
    flat_area("a", 4, 0);
    run_lua("add_blockgrid('a', 'house', {stone = {}})");
    const std::string write =
        " local f = io.open('world/a/house.stackmap', 'wb') f:write('mine') f:close() ";
    const struct {
        std::string frame;
        bool kept;  // the script's bytes are in the file after the frame
    } cases[] = {
        {"area_save('a')" + write, false},
        {write + "area_save('a')", false},
        {"area_save('a')" + write + "save_saveslot(1)", false},
        // the slot put the area's files in place: the stack map is written after the save
        {"area_save('a') save_saveslot(1)" + write, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.frame);
        {
            const save_scope frame;
            run_lua(each.frame);
        }
        EXPECT_EQ(folder.read("world/a/house.stackmap") == "mine", each.kept);
    }
    const std::string row = folded_section("### World and areas");
    EXPECT_THAT(row, HasSubstr("those saved before a `save_saveslot` of the frame when it "
                               "answers, with the slot, and the rest at the end of the frame"));
    EXPECT_THAT(row, HasSubstr("is replaced by the save's own file when the save lands; one "
                               "written after it landed (after the `save_saveslot` that put it "
                               "in place) keeps the script's bytes"));
    EXPECT_THAT(row, HasSubstr("so save the areas, then the graph (`world_save`), then the slot"));
}

// A slot's answer is what became of it: a slot saved after a file of the frame that could
// not be written answers false and keeps its file; saved first, it is in place when it
// answers true, and the area file saved after it fails at the frame's end on its own. So a
// game saving areas and a slot in one frame saves the slot last. A read of a file the failed
// save holds ends it: a slot saved after it lands on its own. A read of a slot does not end a
// save whose failed file is an area's, which lies apart from the per-user folder.
TEST_F(guide_pitfalls, ASlotSavedAfterAFailedFileOfItsFrameAnswersFalse) {
    values.keep(control);
    std::filesystem::create_directories(folder.file("user"));
    values.set(user_folder, folder.file("user") + "/");
    playcontroller_live live;
    control = &live;
    run_lua("open_world()");
    flat_area("a", 4, 0);
    // Folders where the parts of the places file and of slot 1 go: neither can be written.
    std::filesystem::create_directories(folder.file("world/a/places.dat.part"));
    std::filesystem::create_directories(folder.file("user/savegame1.dat.part"));
    const struct {
        const char* frame;
        const char* slot;  // the slot file the frame saves last
        bool saved;        // its answer, and whether its file is there when it answers
    } cases[] = {
        {"area_save('a') saved = save_saveslot(2)", "savegame2.dat", false},
        {"saved = save_saveslot(2) area_save('a')", "savegame2.dat", true},
        {"save_saveslot(1) saved = save_saveslot(3)", "savegame3.dat", false},
        {"save_saveslot(1) get_saveslot_data(1) saved = save_saveslot(3)", "savegame3.dat", true},
        {"save_saveslot(1) load_saveslot(1) saved = save_saveslot(3)", "savegame3.dat", true},
        {"area_save('a') get_saveslot_data(1) saved = save_saveslot(2)", "savegame2.dat", false},
        {"area_save('a') area_reload('a') saved = save_saveslot(2)", "savegame2.dat", true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.frame);
        {
            const save_scope frame;
            run_lua(each.frame);
            EXPECT_EQ(std::filesystem::exists(folder.file("user/" + std::string(each.slot))),
                      each.saved);
        }
        EXPECT_EQ(text_of("saved"), each.saved ? "true" : "false");
        std::filesystem::remove(folder.file("user/" + std::string(each.slot)));
    }
    const std::string slots =
        folded_section("### Game control, save slots, options, tables and the log");
    EXPECT_THAT(slots, HasSubstr("it puts the frame's save so far in place, through the commit "
                                 "record as the frame's end does, before it answers"));
    EXPECT_THAT(slots, HasSubstr("a game that saves areas and a slot in one frame calls "
                                 "`save_saveslot` last"));
    EXPECT_THAT(slots, HasSubstr("a failed file counts until a read of one of the frame's saved "
                                 "files ends that save: after a slot whose own file failed, "
                                 "`get_saveslot_data` or `load_saveslot` does, and a later "
                                 "`save_saveslot` starts a save of its own and answers for it "
                                 "alone; after a failed area or graph file they do not"));
    const std::string files = folded_section("## Files and folders read by fixed name");
    EXPECT_THAT(files, HasSubstr("the slot and the files saved before it in the frame are put in "
                                 "place before it answers"));
    EXPECT_THAT(files, HasSubstr("Files saved after the slot in the same frame land at the "
                                 "frame's end as a second save"));
    EXPECT_THAT(files, HasSubstr("a slot saved after such a read lands on its own; after a failed "
                                 "area or graph file they do not (`area_reload` of that area, "
                                 "which reads its files, does)"));
    const std::string step9 = section(read_file(OSSAWAY_SOURCE_DIR "/docs/tutorial.md"),
                                      "## Step 9: saving and continuing");
    EXPECT_THAT(std::regex_replace(step9, std::regex("\\s+"), " "),
                HasSubstr("It answers true only when the slot's file is in place"));
}

// After a data file failed to read, each save the guide names is refused with its line and
// the frame's earlier file is not put in place, as the guide says; an area whose own file
// failed says so in its own line.
TEST_F(guide_pitfalls, AfterADataFileFailedTheGameSavesNothing) {
    values.keep(control);
    values.set(user_folder, folder.path().string() + "/");
    values.set(io_failure_flag, false);
    values.set(io_failure_message, std::string("unable to read/uncompress block for world/x.dat"));
    playcontroller_live live;
    control = &live;
    run_lua("open_world() world = {a = {data = {}}} session_data = {} save_saveslot(2)");
    flat_area("a", 4, 0);
    std::filesystem::create_directories(folder.file("world/a"));
    take_log();
    {
        const save_scope frame;
        run_lua("area_save('a')");
        io_failure_flag = true;
        run_lua(
            "saved = save_saveslot(1) world_save() save_table('t.dat', {})"
            " version = area_save_table_version('a') del_saveslot(2)");
    }
    std::vector<std::string> refused;
    for (const std::string& line : take_log())
        if (line.rfind("! save refused: ", 0) == 0) refused.push_back(line);
    const std::string failure =
        "! save refused: a game data file could not be read (unable to read/uncompress block "
        "for world/x.dat), so ";
    const std::string ending =
        " is not saved: a game built from half-read data must not "
        "replace a good save";
    EXPECT_EQ(refused, (std::vector<std::string>{
                           failure + "``savegame1.dat''" + ending,
                           failure + "the gateway graph ``world/gateways.dat''" + ending,
                           failure + "table ``t.dat''" + ending,
                           failure + "a table version of area ``a''" + ending,
                           failure + "``savegame2.dat'' is not deleted: a game built from "
                                     "half-read data must not replace a good save",
                           failure + "the save that was open (2 files)" + ending}));
    EXPECT_EQ(text_of("saved"), "false");
    EXPECT_EQ(text_of("version"), "-1");
    for (const char* file : {"savegame1.dat", "world/gateways.dat", "world/a/places.dat", "t.dat",
                             "world/a/table_versions"})
        EXPECT_FALSE(std::filesystem::exists(folder.file(file))) << file;
    EXPECT_TRUE(std::filesystem::exists(folder.file("savegame2.dat")));
    const std::string files = folded_section("## Files and folders read by fixed name");
    EXPECT_THAT(files, HasSubstr("the game saves nothing more for the rest of the run, its "
                                 "shut-down included"));
    EXPECT_THAT(files, HasSubstr("`save_saveslot` answers false, `area_save`, `world_save` and "
                                 "`save_table` write nothing and `area_save_table_version` gives "
                                 "-1, each after one line \"! save refused: a game data file "
                                 "could not be read (<the failure>), so <what> is not saved: a "
                                 "game built from half-read data must not replace a good "
                                 "save\", and `del_saveslot` leaves the slot's file"));
    EXPECT_THAT(files, HasSubstr("(\"so the save that was open (N files) is not saved\")"));
    // Each function's own row names the refusal too.
    const std::string control = "### Game control, save slots, options, tables and the log",
                      world = "### World and areas";
    for (const auto& [heading, name] : {std::pair{control, "save_saveslot"},
                                        {control, "del_saveslot"},
                                        {control, "save_table"},
                                        {world, "world_save"},
                                        {world, "area_save"},
                                        {world, "area_save_table_version"}})
        EXPECT_THAT(row_of(heading, "| `" + std::string(name) + "` |"), HasSubstr("! save refused"))
            << name;

    // An area whose own file was the one that failed names that file instead: its places file
    // in a world archive whose block does not match its checksum.
    glob_bytes::archive world_archive;
    const std::string places = glob_bytes::stored("damaged");
    world_archive.add_entry({"world/b/places.dat", world_archive.add_raw(glob_bytes::block(places)),
                             glob_bytes::checksum(places) + 1});
    write("world.glob", world_archive.finish());
    loader_t archives;
    archives.init(false);
    ASSERT_EQ(archives.add_glob("world.glob"), 0);
    process_values archive_reader;  // gives the fixture's loader back before `archives` goes
    archive_reader.set(loader, &archives);
    run_lua("open_area('b', 4, 4)");
    EXPECT_THAT(take_log(), testing::Contains("& unable to read/uncompress block for "
                                              "world/b/places.dat"));
    EXPECT_EQ(lines_of("area_save('b')"),
              std::vector<std::string>{"* area save fatal: area ``b'' could not read "
                                       "``world/b/places.dat'' whole when it opened; nothing is "
                                       "saved, so the file keeps what it holds"});
    EXPECT_THAT(row_of(world, "| `area_save` |"),
                HasSubstr("after a data file failed to read: one \"! save refused\" line (see "
                          "\"Files and folders read by fixed name\") and nothing is written, "
                          "unless the file that failed is one of the area's own (its places "
                          "file, or the altitude map or stack map of one of its terrains or "
                          "grids): then \"* area save fatal: area ``\" + area + \"'' could not "
                          "read ``\" + file + \"'' whole when it opened; nothing is saved, so "
                          "the file keeps what it holds\" comes instead"));
    EXPECT_THAT(files, HasSubstr("An area whose own file is the one that failed (its places file, "
                                 "an altitude map or a stack map) names that file instead: its "
                                 "`area_save` logs \"* area save fatal: area ``a'' could not read "
                                 "``world/a/places.dat'' whole when it opened; nothing is saved, "
                                 "so the file keeps what it holds\" and no \"! save refused\" "
                                 "line"));
}

// The player's volumes are out of a script's reach: get_option and set_option refuse them.
TEST_F(guide_pitfalls, ScriptsCannotReadOrSetThePlayersVolumes) {
    for (const std::string name : {"music_volume", "sound_volume"}) {
        EXPECT_THAT(
            lines_of("got = get_option('" + name + "')"),
            testing::ElementsAre("! script get option warning: unknown option ``" + name + "''"));
        EXPECT_EQ(text_of("got"), "nil");
        EXPECT_THAT(
            lines_of("set_option('" + name + "', 0.5)"),
            testing::Contains("! script set option warning: unknown option ``" + name + "''"));
    }
    EXPECT_THAT(folded_section("### Presentation, camera, time and sound"),
                HasSubstr("`get_option` and `set_option` know only \"cur_saveslot\", and no game "
                          "function changes the music's level"));
}

// A deleted sprite waits for the area's next update to be removed. When none comes (the
// game's last frame, a paused world), closing its area passes over it without a line.
TEST_F(guide_pitfalls, ADeletedSpriteGoesWithItsAreaWithoutALine) {
    for (const char* closing : {"close_area('a')", "area_reload('a')", "close_world()"}) {
        SCOPED_TRACE(closing);
        run_lua("open_world()");
        flat_area("a", 4, 0);
        const std::vector<std::string> log = lines_of(
            "add_sprite('a', 'shot54', 1, 1, 0) del_sprite('a', 'shot54') " + std::string(closing));
        for (const std::string& line : log) EXPECT_NE(line[0], '*') << line;
        run_lua("close_world()");
    }
    EXPECT_THAT(folded_section("### Sprites"),
                HasSubstr("A sprite deleted in the game's last frame, or while the world is "
                          "paused, goes with its area without a line"));
}

// Game time, which the UI's text boxes count, runs at 0.75 of the frame's time.
TEST_F(guide_pitfalls, TextBoxesCountGameSecondsAtThreeQuartersOfRealTime) {
    for (double frame : {0.02, 0.04, 0.1}) {
        const frame_steps steps = compute_frame_steps(frame, false, false);
        EXPECT_DOUBLE_EQ(steps.count * steps.step, 0.75 * frame) << frame;
    }
    EXPECT_THAT(folded_section("#### `textbox`"),
                HasSubstr("These are game seconds, the time the UI's update is given, and game "
                          "time runs at 0.75 of real time"));
}

// A playback gives load_saveslot the recorded data and writes no slot, while
// get_saveslot_data reads the file on disk; a recorded focus event logs its warning.
TEST_F(guide_pitfalls, APlaybackLoadsTheRecordedSlotButReadsTheDisk) {
    const dummy_video_driver only_here;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
    values.keep(control);
    values.set(user_folder, folder.path().string() + "/");
    playcontroller_live live;
    control = &live;
    run_lua("session_data = {n = 1} save_saveslot(1)");
    const std::string session = "load_saveslot(1) shown = get_saveslot_data(1).n save_saveslot(1)";
    {
        playcontroller_record record;
        record.init(&live, folder.file("run.rpl"));
        control = &record;
        SDL_Event focus{};
        focus.type = SDL_ACTIVEEVENT;
        SDL_PushEvent(&focus);
        SDL_Event e;
        while (record.poll_event(&e)) {
        }
        run_lua(session);
        control = &live;
    }
    run_lua("session_data = {n = 2} save_saveslot(1)");
    const std::string slot_file = folder.read("savegame1.dat");
    playcontroller_playback playback;
    ASSERT_EQ(playback.init(folder.file("run.rpl")), 0);
    control = &playback;
    take_log();
    SDL_Event e;
    while (playback.poll_event(&e)) {
    }
    EXPECT_THAT(take_log(), testing::Contains("! playcontroller playback poll event warning: got "
                                              "activeevent or videoexpose"));
    run_lua("session_data = nil " + session);
    EXPECT_EQ(text_of("session_data.n"), "1");  // as recorded
    EXPECT_EQ(text_of("shown"), "2");           // from the disk
    EXPECT_EQ(folder.read("savegame1.dat"), slot_file);
    control = &live;
    SDL_Quit();
    const std::string readme = read_file(OSSAWAY_SOURCE_DIR "/README.md");
    EXPECT_THAT(readme, HasSubstr("got activeevent or videoexpose"));
    EXPECT_THAT(readme, HasSubstr("`get_saveslot_data` reads the slot file on disk as it is now"));
}

// A title that checks its mark the guide's way (the slot list, then load_saveslot) offers in
// the playback what it offered in the recorded run, although the slot file changed since;
// one that reads get_saveslot_data offers what the file holds now.
TEST_F(guide_pitfalls, ATitleCheckingItsMarkTheGuidesWayOffersTheRecordedChoices) {
    const std::string is_mine =
        example_after("### Game control, save slots, options, tables and the log");
    ASSERT_THAT(is_mine, HasSubstr("local function is_mine(n)"));
    const struct {
        const char* why;
        std::string title;  // sets `choice`
        const char* played_back;
    } cases[] = {
        {"the guide's way", is_mine + "choice = is_mine(1) and 'continue' or 'new'", "new"},
        {"get_saveslot_data",
         "local data = get_saveslot_data(1)"
         " choice = data and data.game == 'mine' and 'continue' or 'new'",
         "continue"},
    };
    values.keep(control);
    values.set(user_folder, folder.path().string() + "/");
    playcontroller_live live;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        // Another game's save in the slot while the run is recorded; this game's save there
        // (as a game that saves on quit leaves it) when it is played back.
        control = &live;
        run_lua("session_data = {game = 'other'} save_saveslot(1)");
        {
            playcontroller_record record;
            record.init(&live, folder.file("title.rpl"));
            control = &record;
            run_lua(each.title);
            control = &live;
        }
        EXPECT_EQ(text_of("choice"), "new");
        run_lua("session_data = {game = 'mine'} save_saveslot(1)");
        playcontroller_playback playback;
        ASSERT_EQ(playback.init(folder.file("title.rpl")), 0);
        control = &playback;
        run_lua("session_data, choice = nil, nil " + each.title);
        EXPECT_EQ(text_of("choice"), each.played_back);
        control = &live;
    }
    const std::string slots =
        folded_section("### Game control, save slots, options, tables and the log");
    EXPECT_THAT(slots, HasSubstr("`get_saveslots()[n].active` and `load_saveslot(n)` answer from "
                                 "the recording"));
    EXPECT_THAT(slots, HasSubstr("the replay falls out of step"));
}

}  // namespace
