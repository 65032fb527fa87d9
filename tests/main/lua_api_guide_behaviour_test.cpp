// What the Lua guide says the engine does where a script writer would otherwise learn it by
// trying, checked against the engine in a real Lua state: walked and drawn ground, the water
// recipe, turning walkers, the text box's paging, blanks and clocks, and the names of samples
// and songs.
#include <GL/glew.h>
#include <GL/glu.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <memory>
#include <numbers>
#include <regex>
#include <sstream>
#include <set>

#include "SDL.h"
#include "audio/ogg_fixture.h"
#include "audio/ridaz_mixer.h"
#include "audio/ridaz_music.h"
#include "audio/sstate.h"
#include "guide_game_fixture.h"
#include "guide_text.h"
#include "nisk/context.h"
#include "nisk/element_icon.h"
#include "nisk/element_textbox.h"
#include "nisk/mouse_state.h"
#include "nisk/renderable_text.h"
#include "nisk/script_api.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "script/game_call.h"
#include "shell/frame_loop.h"
#include "shell/play_explore.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "support/asset_bytes.h"
#include "support/gl_window.h"
#include "terrain/terrain.h"
#include "util/key_names.h"
#include "util/rngen.h"
#include "world/area.h"

using testing::HasSubstr;

namespace {

class guide_behaviour : public guide_game_fixture {
  protected:
    // The terrain of the current world's area.
    terrain& terrain_of(const std::string& area_name, const std::string& name) {
        return *cur_world->find_area(area_name)->find_terrain(name);
    }
    // The drawn altitude of a terrain at a position on the half-tile grid (x + 0.5 is a
    // tile's centre, x its west edge).
    static double drawn_at(const terrain& t, double x, double y) {
        const int i = static_cast<int>(2 * x), r = static_cast<int>(2 * y);
        return t.renderpoints.at(static_cast<size_t>(r * (2 * t.w + 1) + i)).pos[2];
    }
    static bool visible_at(const terrain& t, int x, int y) {
        return t.points.at(static_cast<size_t>(y * t.w + x)).visible;
    }
    // Makes `player` the game's music player, reading loose songs from the folder's music/.
    void start_music() {
        songs.open("music.glob", true);
        player.init();
        values.set(music, &player);
        values.set(ridaz_music_fileglob, &songs);
    }
    fileglob songs;
    ridaz_music player;
};

// A tile is walked flat at its point, with no blending toward the next; paths, the step test
// and so the gateway graph use the tiles 0 to W - 2 and 0 to H - 2 of an area W x H.
TEST_F(guide_behaviour, WalkedGroundIsOneStepPerTileAndEndsBeforeTheLastColumnAndRow) {
    run_lua(
        "open_world() open_area('a', 6, 5) set_cur_area('a') add_terrain('a', 'ground', {})"
        " for x = 0, 5 do for y = 0, 4 do set_terrain_altitude('ground', x, y, -0.25 * x) end end"
        " last_terrain_added('a')");
    expect_facts({
        // The same altitude anywhere in tile (2, 1), where the drawn ground slopes.
        {"get_top_terrain_altitude('a', 2, 1)", "-0.5"},
        {"get_top_terrain_altitude('a', 2.99, 1.99)", "-0.5"},
        {"select(2, area_check_path_step('a', 2.01, 1.5, -0.5))", "-0.5"},
        {"select(2, area_check_path_step('a', 2.99, 1.5, -0.5))", "-0.5"},
        // Column W - 2 and row H - 2 are walked, the last column and row are not.
        {"area_check_path_step('a', 4.5, 3.5, -1)", "true"},
        {"area_check_path_step('a', 5.5, 1.5, -1.25)", "false"},
        {"area_check_path_step('a', 1.5, 4.5, -0.25)", "false"},
        {"#area_build_path('a', 0.5, 0.5, 0, 4.5, 3.5, -1)", "8"},
        {"#area_build_path('a', 0.5, 0.5, 0, 5.5, 3.5, -1.25)", "0"},
    });
    // Drawn: a tile's point at its centre, the mean of two points at the middle of an edge.
    const terrain& ground = terrain_of("a", "ground");
    EXPECT_DOUBLE_EQ(drawn_at(ground, 2.5, 1.5), -0.5);
    EXPECT_DOUBLE_EQ(drawn_at(ground, 3, 1.5), -0.625);

    const std::string walked = folded_section("#### Walked ground and drawn ground");
    EXPECT_THAT(walked, HasSubstr("tiles 0 to W - 2 and 0 to H - 2"));
    EXPECT_THAT(walked, HasSubstr("at the mean of the two"));
}

// The guide's water recipe: the sand on top and walked, the sea floor under blocking water,
// the drawn shore line on the sand's edge, a causeway at the plane dry, a raised one drowned.
TEST_F(guide_behaviour, TheWaterRecipeIsWalkedAndDrawnAsTheGuideSays) {
    const std::string recipe = example_after("#### Water");
    ASSERT_THAT(recipe, HasSubstr("add_terrain(\"harbour\", \"water\""));
    run_lua("open_world() open_area('harbour', 16, 16) set_cur_area('harbour')");
    run_lua(recipe);
    expect_facts({
        {"get_top_terrain('harbour', 5, 5)", "ground"},
        {"area_check_path_step('harbour', 5.5, 5.5, 0)", "true"},
        {"get_top_terrain('harbour', 12, 3)", "water"},
        {"get_top_terrain_blocking('harbour', 12, 3)", "true"},
        {"area_check_path_step('harbour', 12.5, 3.5, 0)", "false"},
        {"get_top_terrain('harbour', 12, 7)", "ground"},
        {"area_check_path_step('harbour', 12.5, 7.5, 0)", "true"},
    });
    const terrain& ground = terrain_of("harbour", "ground");
    const terrain& water = terrain_of("harbour", "water");
    EXPECT_NEAR(drawn_at(ground, 10.5, 3.5), 0.2, 1e-6);  // the shallows beside the sand
    EXPECT_NEAR(drawn_at(ground, 10, 3.5), 0.1, 1e-6);    // the shore line, at the water
    EXPECT_NEAR(drawn_at(ground, 12.5, 7.5), 0, 1e-6);    // the causeway, at the plane
    EXPECT_NEAR(drawn_at(ground, 12.5, 7), 0.1, 1e-6);    // and its edges, at the water
    EXPECT_FALSE(visible_at(water, 5, 5));
    EXPECT_FALSE(visible_at(water, 12, 7));
    EXPECT_TRUE(visible_at(water, 12, 3));
    // Raised to -0.5 and two tiles wide, the causeway is drawn halfway down to the floor
    // beside it, under the water, though it is still walked.
    run_lua(
        "for x = 10, 13 do for y = 7, 8 do set_terrain_altitude('ground', x, y, -0.5) end end"
        " last_terrain_added('harbour')");
    EXPECT_NEAR(drawn_at(ground, 12.5, 7.5), 0.25, 1e-6);
    EXPECT_TRUE(visible_at(water, 12, 7));
    EXPECT_EQ(text_of("area_check_path_step('harbour', 12.5, 7.5, -0.5)"), "true");
}

// Without colours of its own, a terrain is a quarter grey at its own altitude, multiplied
// into its picture; drawn in a real window, the recipe's colours show the water's picture
// over the sea floor and the sand's as drawn, not the near-black pool and shore of that grey.
TEST_F(guide_behaviour, TheWaterRecipesPondAndSandShowTheirPictures) {
    run_lua(
        "open_world() open_area('bare', 4, 4) set_cur_area('bare')"
        " add_terrain('bare', 'ground', {init_altitude = 0.1}) last_terrain_added('bare')");
    const float* colour = terrain_of("bare", "ground").points.at(5).color;
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.25f, 0.25f, 0.25f, 1}));
    EXPECT_THAT(folded_section("#### Water"),
                HasSubstr("a terrain is a quarter grey at its own altitude"));

    ASSERT_EQ(gl_window_open(gl_window::width, gl_window::height, 24), "");
    apply_resting_gl_state(0, 0, gl_window::width, gl_window::height);
    values.keep(screen);
    screen.window_w = screen.view_w = gl_window::width;
    screen.window_h = screen.view_h = gl_window::height;
    screen.offset_x = screen.offset_y = 0;
    // Pictures of one colour each: what is drawn is the picture's colour times the
    // terrain's colour and the light, blended with what lies under the water.
    const auto plain = [](const rgba_pixel& colour) {
        std::vector<uint8_t> pixels;
        for (int n = 0; n < 16; ++n) pixels.insert(pixels.end(), {colour.r, colour.g, colour.b});
        return asset_bytes::png(4, 4, 2, pixels);
    };
    const rgba_pixel sand{230, 200, 140, 255}, water{60, 130, 210, 255};
    write("data/texture/sand.png", plain(sand));
    write("data/texture/water.png", plain(water));
    run_lua("open_world() open_area('harbour', 16, 16) set_cur_area('harbour')");
    run_lua(example_after("#### Water"));
    // Noon, looking straight down on the pond, as the explore mode draws its frame.
    run_lua("set_game_elapsed(12 * 3600)");
    play_explore mode;
    mode.ui.size = vecco<double, 3>(gl_window::width, gl_window::height, 0);
    mode.camera.set_want(8, vecco<double, 3>(12.5, 3.5, 0), 0);
    mode.camera.warp_to_want();
    mode.camera.update(0);
    mode.render();
    const struct {
        const char* what;
        vecco<double, 3> at;
        rgba_pixel picture;
    } places[] = {
        {"the middle of the pond", {12.5, 3.5, 0.1}, water},
        {"the sand beside it", {9.5, 3.5, 0}, sand},
    };
    for (const auto& place : places) {
        GLdouble x = 0, y = 0, z = 0;
        const rstate& rs = mode.render_state;
        gluProject(place.at[0], place.at[1], place.at[2], rs.modelview, rs.projection, rs.viewport,
                   &x, &y, &z);
        const rgba_pixel drawn = gl_window::read_pixel(int(x), int(y));
        // At least half the picture's brightness in every channel; the grey gives about a third.
        EXPECT_GE(drawn.r, place.picture.r / 2)
            << place.what << ": " << testing::PrintToString(drawn);
        EXPECT_GE(drawn.g, place.picture.g / 2)
            << place.what << ": " << testing::PrintToString(drawn);
        EXPECT_GE(drawn.b, place.picture.b / 2)
            << place.what << ": " << testing::PrintToString(drawn);
    }
    gl_window_close();
}

// The guide's road recipe is drawn above the grass over every tile of the road and up to its
// edges, flat or on a slope; laid as an opaque terrain kept far below elsewhere, as the
// guide warns, the pull toward covered neighbours sinks it under the grass, however high it
// is lifted, while the top terrain still names it.
TEST_F(guide_behaviour, TheRoadRecipeIsDrawnAboveTheGrassWhereTheOpaqueWaySinks) {
    const std::string recipe = example_after("#### A terrain laid on another");
    ASSERT_THAT(recipe, HasSubstr("add_terrain(\"meadow\", \"road\""));
    const struct {
        const char* why;
        const char* grass;  // the grass's altitude at (x, y)
        const char* lift;   // replaces the recipe's 0.05
        bool opaque;        // far below off the road, opaque, as before the recipe
        int sunk;           // drawn points of the road's tiles where the grass lies higher
    } cases[] = {
        {"the recipe, flat at the plane", "0", "0.05", false, 0},
        {"the recipe, on a slope rising east", "-0.001 - 0.04 * x", "0.05", false, 0},
        {"opaque, far below elsewhere", "-0.001 - 0.04 * x", "0.05", true, 85},
        {"opaque, far below elsewhere, lifted 0.3", "-0.001 - 0.04 * x", "0.3", true, 85},
    };
    for (const auto& c : cases) {
        std::string lines = std::regex_replace(recipe, std::regex("0\\.05"), c.lift);
        if (c.opaque)
            lines = std::regex_replace(
                std::regex_replace(lines, std::regex("transparent_flag = true, "), ""),
                std::regex("grass \\+ 0\\.01"), "5");
        run_lua(
            "open_world() if is_area_open('meadow') then close_area('meadow') end"
            " clean_areas() open_area('meadow', 12, 12) set_cur_area('meadow')"
            " add_terrain('meadow', 'ground', {texture = 'data/texture/ground.png'})"
            " for x = 0, 11 do for y = 0, 11 do"
            " set_terrain_altitude('ground', x, y, " +
            std::string(c.grass) + ") end end");
        run_lua(lines);
        const terrain& grass = terrain_of("meadow", "ground");
        const terrain& road = terrain_of("meadow", "road");
        int sunk = 0;
        for (double y = 5; y <= 7; y += 0.5)
            for (double x = 2; x <= 10; x += 0.5)
                if (drawn_at(road, x, y) >= drawn_at(grass, x, y)) ++sunk;
        EXPECT_EQ(sunk, c.sunk) << c.why;
        EXPECT_EQ(text_of("get_top_terrain('meadow', 5, 6)"), "road") << c.why;
    }
}

// A step of a path costs the factor of the tile it enters: the guide's yard keeps the path on
// its road with grass of factor 5, and with factor 2 the straight way across is cheaper.
TEST_F(guide_behaviour, APathStepCostsTheFactorOfTheTileItEnters) {
    const std::string yard = example_after("### Paths and gateway nodes");
    ASSERT_THAT(yard, HasSubstr("add_terrain(\"yard\", \"grass\", {step_factor = 5})"));
    const struct {
        const char* grass;  // the grass's factor
        const char* tiles;  // of the path, the start's included
        const char* cost;
    } cases[] = {
        {"5", "13", "12"},  // along the road
        {"2", "7", "11"},   // straight across
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.grass);
        run_lua("open_world() if is_area_open('yard') then close_area('yard') end clean_areas()");
        run_lua(std::regex_replace(std::regex_replace(yard, std::regex("step_factor = 5"),
                                                      std::string("step_factor = ") + each.grass),
                                   std::regex("local path"), "path"));
        run_lua(
            "cost = 0 for i = 2, #path do"
            " local on = get_top_terrain('yard', math.floor(path[i].x), math.floor(path[i].y))"
            " cost = cost + (on == 'road' and 1 or " +
            std::string(each.grass) + ") end");
        EXPECT_EQ(text_of("#path"), each.tiles);
        EXPECT_EQ(text_of("cost"), each.cost);
    }
    EXPECT_THAT(folded_section("### Paths and gateway nodes"),
                HasSubstr("each step costs the \"step_factor\" of the tile it enters"));
}

// A path mover turns its sprite toward its travel, which turns a billboard under physics;
// "disable_turning" keeps the facing, as the tutorial's villager does.
TEST_F(guide_behaviour, APathMoverTurnsItsWalkerUnlessToldNotTo) {
    run_lua(
        "open_world() open_area('a', 8, 8) set_cur_area('a') add_terrain('a', 'ground', {})"
        " last_terrain_added('a')"
        " add_sprite('a', 'turning', 1.5, 1.5, 0) add_sprite('a', 'kept', 2.5, 1.5, 0)"
        " set_mover('a', 'turning', {type = 'path', speed = 4, x = 1.5, y = 5.5})"
        " set_mover('a', 'kept', {type = 'path', speed = 4, x = 2.5, y = 5.5,"
        " disable_turning = true})");
    update_area(20, 0.05);
    EXPECT_NEAR(std::stod(text_of("get_sprite_particle('a', 'turning').face_angle")),
                std::numbers::pi / 2, 0.01);
    EXPECT_EQ(text_of("get_sprite_particle('a', 'kept').face_angle"), "0");
    EXPECT_EQ(text_of("get_sprite_particle('a', 'kept').p_y"), "5.5");
    const std::string picture = folded_section("#### `picture`");
    EXPECT_THAT(picture, HasSubstr("| \"billboard_flag\" |"));
    EXPECT_THAT(picture, HasSubstr("give the mover \"disable_turning\""));
    EXPECT_THAT(folded_section("#### `path`"), HasSubstr("needs \"disable_turning\""));
    EXPECT_THAT(read_file(OSSAWAY_SOURCE_DIR "/docs/tutorial/step08/game/route.lua"),
                HasSubstr("disable_turning = true"));
}

// Every mover the guide names as turning its sprite turns it, the follower toward a leader
// that does not turn itself, and the orbit not with its blend at 0.
TEST_F(guide_behaviour, TheMoversThatTurnASpriteAreTheGuidesList) {
    run_lua(
        "open_world() open_area('a', 32, 32) set_cur_area('a') add_terrain('a', 'ground', {})"
        " last_terrain_added('a') add_sprite('a', 'leader', 8.5, 8.5, 0)"
        " set_mover('a', 'leader', {type = 'line', direction_flag = true, y = 1,"
        " velocity_attenuation_alpha = 1, disable_turning = true})");
    const double south = std::numbers::pi / 2;
    const struct {
        const char* mover;
        double x, y;  // where the sprite starts
        double facing;
    } cases[] = {
        {"{type = 'follow', follow_sprite = 'leader'}", 8.5, 6.5, south},
        // so slow that its way stays south
        {"{type = 'orbit', center_x = 20, center_y = 20, range_base = 3, theta_rate = 0.001}", 23,
         20, south},
        {"{type = 'orbit', center_x = 20, center_y = 20, range_base = 3, theta_rate = 0.001,"
         " face_attenuation_alpha = 0}",
         23, 20, 0},
        {"{type = 'attach', attach_sprite = 'leader', angle_delta = 0.5}", 4, 4, 0.5},
        {"{type = 'warp', x = 4, y = 4, face_flag = true, face_angle = 1}", 4, 4, 1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.mover);
        run_lua("add_sprite('a', 's', " + std::to_string(each.x) + ", " + std::to_string(each.y) +
                ", 0) set_mover('a', 's', " + each.mover + ")");
        update_area(10, 0.05);
        EXPECT_NEAR(std::stod(text_of("get_sprite_particle('a', 's').face_angle")), each.facing,
                    0.01);
        run_lua("del_sprite('a', 's')");
        update_area(1, 0.05);
    }
    const std::string picture = folded_section("#### `picture`");
    EXPECT_THAT(picture, HasSubstr("`follow` (always, toward its leader: a follower behind a "
                                   "leader walking south faces south)"));
    EXPECT_THAT(picture, HasSubstr("not with \"face_attenuation_alpha\" 0"));
    EXPECT_THAT(picture, HasSubstr("the `physics` \"ignore_rotation_flag\" keeps the picture "
                                   "upright"));
}

// A sprite brought back with its particle and a mover of the same description carries on as
// the first would have, for the kinds the guide names, with hover's phases passed back from
// the game's own clock; the kinds whose progress lives in the mover drift apart.
TEST_F(guide_behaviour, AMovingSpriteBroughtBackCarriesOnForTheKindsTheGuideNames) {
    run_lua(
        "open_world() open_area('a', 64, 64) set_cur_area('a') add_terrain('a', 'ground', {})"
        " last_terrain_added('a') add_sprite('a', 'leader', 30.5, 30.5, 0)"
        " set_mover('a', 'leader', {type = 'line', x = 50.5, y = 40.5})");
    const std::string bob =
        "{type = 'hover', base_altitude = -1, layers = {{rate = 3, range ="
        " 0.06, phase = 3 * t}}}";
    const std::string orbit =
        "{type = 'orbit', center_x = 20, center_y = 20, range_base = 4, altitude_base = -1}";
    const struct {
        std::string mover;  // the description after t game seconds of running
        double x, y;        // where the sprite starts
        bool resumes;
    } cases[] = {
        {"{type = 'line', x = 40, y = 10, speed = 2}", 10, 10, true},
        {"{type = 'union', movers = {{type = 'line', x = 40, y = 10, speed = 2},"
         " {type = 'collide'}}}",
         10, 10, true},
        {"{type = 'drag', drag_alpha = 0.98, slow_rate = 0.2}", 10, 10, true},
        {orbit, 25, 20, true},
        {"{type = 'warp', velocity_flag = true, x = 1, y = 0.5, ignore_terrain = true}", 10, 10,
         true},
        {"{type = 'face', direction = 'n', turn_rate = 1}", 10, 10, true},
        {"{type = 'spin', spin_rate = 1}", 10, 10, true},
        {"{type = 'attach', attach_sprite = 'leader', offset_x = 1}", 10, 10, true},
        {bob, 10, 10, true},
        {"{type = 'union', movers = {" + orbit + ", " + bob + "}}", 25, 20, true},
        {"{type = 'arc', x = 30, y = 10, speed = 2, height = -3}", 10, 10, false},
        {"{type = 'path', x = 30.5, y = 12.5, speed = 2}", 10.5, 10.5, false},
        {"{type = 'jump', jump_speed = 4}", 10, 10, false},
        // off the leader's line, so that its trail bends
        {"{type = 'follow', follow_sprite = 'leader'}", 28.5, 26.5, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.mover);
        run_lua("function mover(t) return " + each.mover + " end add_sprite('a', 'first', " +
                std::to_string(each.x) + ", " + std::to_string(each.y) +
                ", -1) local b = get_sprite_particle('a', 'first') b.v_x = 3"
                " set_sprite_particle('a', 'first', b) set_mover('a', 'first', mover(0))");
        // Brought back between two tile centres of the path.
        update_area(15, 0.05);
        run_lua(
            "add_sprite('a', 'again', 0, 0, 0)"
            " set_sprite_particle('a', 'again', get_sprite_particle('a', 'first'))"
            " set_mover('a', 'again', mover(15 * 0.05))");
        update_area(40, 0.05);
        const double apart = std::stod(
            text_of("(function() local a, b = get_sprite_particle('a', 'first'),"
                    " get_sprite_particle('a', 'again') return math.sqrt((a.p_x - b.p_x) ^ 2 +"
                    " (a.p_y - b.p_y) ^ 2 + (a.p_z - b.p_z) ^ 2) + math.abs(a.face_angle -"
                    " b.face_angle) end)()"));
        if (each.resumes)
            EXPECT_LT(apart, 0.01);
        else
            EXPECT_GT(apart, 0.01);
        run_lua("del_sprite('a', 'first') del_sprite('a', 'again')");
        update_area(1, 0.05);
    }
    const std::string movers = folded_section("### Movers (`set_mover`)");
    EXPECT_THAT(movers, HasSubstr("- `line`, `drag`, `orbit`, `warp`, `face`, `spin`, `attach`, "
                                  "`follow`, `collide`: all they need is in the particle"));
    EXPECT_THAT(movers, HasSubstr("- `arc`, `path`, `jump`: their progress lives in the mover"));
    EXPECT_THAT(movers, HasSubstr("cannot be resumed mid-motion"));
    EXPECT_THAT(movers, HasSubstr("a wave's \"phase\" plus its \"rate\" times the game time the "
                                  "mover has run"));
}

// A union of orbit and hover keeps the orbit's wish for its height in the particle's
// vertical speed: tens of tiles a second for a bob of a tenth of a tile at height 0 under an
// orbit that aims at its default height.
TEST_F(guide_behaviour, AnOrbitAndHoverUnionsVerticalSpeedIsTheOrbits) {
    run_lua(
        "open_world() open_area('a', 32, 32) set_cur_area('a') add_terrain('a', 'ground', {})"
        " last_terrain_added('a') add_sprite('a', 'buoy', 14, 10, -1)"
        " set_mover('a', 'buoy', {type = 'union', movers = {{type = 'orbit', center_x = 10,"
        " center_y = 10, range_base = 4}, {type = 'hover', layers = {{rate = 3,"
        " range = 0.06}}}}})");
    double fastest = 0;
    for (int step = 0; step < 40; ++step) {
        update_area(1, 0.05);
        fastest = std::max(fastest, std::fabs(std::stod(text_of("get_sprite_particle('a',"
                                                                " 'buoy').v_z"))));
    }
    // The bob itself moves at most rate x range = 0.18 tiles a second.
    EXPECT_GT(fastest, 10);
    EXPECT_THAT(folded_section("### Movers (`set_mover`)"),
                HasSubstr("so a buoy bobbing a tenth of a tile at height 0 under an orbit left at "
                          "its default height shows a vertical speed of tens of tiles a second"));
}

// A UI context "title_dt" on the fixture's Lua state, whose mouse stands where the test puts
// it; its text box "box" has no font (every word is 0 wide), and its callbacks more, done and
// said note their names in "told".
class guide_ui : public guide_behaviour {
  protected:
    void SetUp() override {
        guide_behaviour::SetUp();
        values.keep(screen);
        screen.ui_scale = 1;
        screen.offset_x = screen.offset_y = 0;
        nisk::set_mouse_reader([](int& x, int& y) {
            x = mouse_x;
            y = mouse_y;
        });
        nisk::script_register_callbacks(L, "ui");
        ui = std::make_unique<nisk::context>();
        ui->init(L, "title_dt", vecco<double, 3>(800, 600, 0));
    }
    void TearDown() override {
        ui.reset();
        nisk::set_mouse_reader(nullptr);
        guide_behaviour::TearDown();
    }
    // Moves the mouse to the desktop point and offers the context the motion, then a press
    // or a release of the left button when asked.
    void mouse_at(int x, int y) {
        mouse_x = x;
        mouse_y = y;
        SDL_Event motion{};
        motion.type = SDL_MOUSEMOTION;
        motion.motion.x = static_cast<Uint16>(x);
        motion.motion.y = static_cast<Uint16>(y);
        ui->notice(&motion);
    }
    void left_button(bool down) {
        SDL_Event press{};
        press.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        press.button.button = SDL_BUTTON_LEFT;
        ui->notice(&press);
    }
    void key(SDLKey sym, int unicode) {
        SDL_Event press{};
        press.type = SDL_KEYDOWN;
        press.key.keysym.sym = sym;
        press.key.keysym.unicode = static_cast<Uint16>(unicode);
        ui->notice(&press);
    }
    void key_up(SDLKey sym) {
        SDL_Event release{};
        release.type = SDL_KEYUP;
        release.key.keysym.sym = sym;
        ui->notice(&release);
    }
    nisk::element& element(const std::string& name) { return *ui->find_element(name); }
    static inline int mouse_x = 0, mouse_y = 0;
    nisk::element_textbox& add_box(const std::string& keys) {
        run_lua("told = '' local box = title_dt.add_element('box', 400, 96, {type = 'textbox', " +
                keys +
                "}) for _, name in ipairs({'more', 'done', 'said'}) do"
                " box[name] = function() told = told .. name .. ',' end end");
        ui->update(0);
        return dynamic_cast<nisk::element_textbox&>(*ui->find_element("box"));
    }
    std::vector<std::string> words_of_line(const nisk::element_textbox& box, std::size_t line) {
        std::vector<std::string> words;
        for (const auto& part : box.lines.at(line).parts) words.push_back(part.text);
        return words;
    }
    std::unique_ptr<nisk::context> ui;
};

// A box is full as soon as its page_lines-th line starts: a text exactly one page long calls
// more, and done comes only after the script turns the page, which empties the box.
TEST_F(guide_ui, ATextOnePageLongCallsMoreAndOnlyThenDone) {
    const struct {
        int page_lines;
        const char* told;
    } cases[] = {
        {2, "more,"},  // two lines in a box of two
        {3, "done,"},  // one line more than the text
    };
    for (const auto& each : cases) {
        add_box("init_parse = 'one<n>two', page_lines = " + std::to_string(each.page_lines));
        for (int step = 0; step < 3; ++step) ui->update(0.05);
        EXPECT_EQ(text_of("told"), each.told) << each.page_lines;
        run_lua("title_dt.del_element('box')");
        ui->update(0);
    }
    // Turning the full page empties the box, and only then comes done.
    nisk::element_textbox& box = add_box("init_parse = 'one<n>two', page_lines = 2");
    for (int step = 0; step < 3; ++step) ui->update(0.05);
    run_lua("title_dt.control('box', {type = 'more'})");
    ui->update(0.05);
    EXPECT_EQ(text_of("told"), "more,done,");
    EXPECT_TRUE(box.lines.empty());
    const std::string textbox = folded_section("#### `textbox`");
    EXPECT_THAT(textbox, HasSubstr("full as soon as its \"page_lines\"-th line starts"));
    EXPECT_THAT(textbox, HasSubstr("(\"page_lines\" = lines + 1)"));
}

// The blank after a tag is laid out where the tag leaves off: after a newline it indents.
TEST_F(guide_ui, TheBlankAfterATagStartsTheNextLine) {
    const struct {
        const char* text;
        std::vector<std::string> second_line;
    } cases[] = {
        {"end. <n> East", {" ", "East"}},
        {"end.<n>East", {"East"}},
        {"end. <n>East", {"East"}},
    };
    for (const auto& each : cases) {
        nisk::element_textbox& box = add_box(std::string("init_parse = '") + each.text + "'");
        ui->update(0.05);
        ASSERT_EQ(box.lines.size(), 2u) << each.text;
        EXPECT_EQ(words_of_line(box, 1), each.second_line) << each.text;
        run_lua("title_dt.del_element('box')");
        ui->update(0);
        EXPECT_THAT(folded_section("#### `textbox`"),
                    HasSubstr(std::string("\"") + each.text + "\""));
    }
}

// Reading runs ten times ahead of showing: callbacks come as their tag is read, a delay tag
// sets the pace of the whole page, and the page shows whole n x delay / 10 s after it began.
TEST_F(guide_ui, CallbacksComeAsTheTextIsReadAheadOfItsShowing) {
    std::string text;
    for (int word = 0; word < 40; ++word) text += "abcd ";  // 200 characters
    nisk::element_textbox& box = add_box("init_parse = '" + text + "<e said>'");
    const auto shown = [&] { return box.reveal_clock / box.delay; };
    ui->update(0.05);
    EXPECT_EQ(text_of("told"), "said,done,");
    EXPECT_LT(shown(), 100);
    ui->update(0.05);
    ui->update(0.05);
    EXPECT_LT(shown(), 200);  // 0.15 s
    ui->update(0.05);
    ui->update(0.05);
    EXPECT_GE(shown(), 200);  // 0.25 s, past 200 x 0.01 / 10
    // A delay tag read at the end sets the pace of what was shown before it.
    const double before = shown();
    run_lua("title_dt.control('box', {type = 'parse', parse = '<d 4>'})");
    ui->update(0);
    EXPECT_DOUBLE_EQ(shown(), before / 4);
    // Text queued onto a page that has waited shows as far as the count has run on; the
    // "clear" control starts the count again.
    const double waited = box.reveal_clock;
    run_lua("title_dt.control('box', {type = 'parse', parse = 'more words'})");
    ui->update(0);
    EXPECT_EQ(box.reveal_clock, waited);
    run_lua("title_dt.control('box', {type = 'clear'})");
    ui->update(0);
    EXPECT_EQ(box.reveal_clock, 0);
    const std::string textbox = folded_section("#### `textbox`");
    EXPECT_THAT(textbox, HasSubstr("100 / delay characters a second (10,000"));
    EXPECT_THAT(textbox, HasSubstr("10 / delay characters a second (1,000"));
    EXPECT_THAT(textbox, HasSubstr("n × delay / 10 seconds"));
}

// play_sound takes the sample's path and the soundables its bare name; a bare name given to
// play_sound gives the four lines the guide lists, the last when the voice is mixed. A song
// is named by its path in the music archive, and loop points of 0 repeat the whole song.
TEST_F(guide_behaviour, SamplesAndSongsAreNamedAsTheGuideSays) {
    const std::string wav =
        asset_bytes::wav(1, 44100, 16, asset_bytes::s16(std::vector<int16_t>(100, 1000)));
    write("data/sound/gulp.wav", wav);
    ridaz_mixer pool;
    pool.init(4);
    process_values uses_pool;  // puts the mixer back before `pool` goes
    uses_pool.set(mixer, &pool);
    const auto mix = [&] {
        std::vector<short> out(2 * 256);
        pool.mix_stereo_data(out.data(), 256);
    };
    run_lua(
        "open_world() open_area('a', 4, 4) set_cur_area('a') add_sprite('a', 'p', 1.5, 1.5, 0)");
    take_log();
    const struct {
        const char* code;
        bool plays;
    } cases[] = {
        {"play_sound('data/sound/gulp.wav', 1, 1, 0.5)", true},
        {"set_soundable('a', 'p', {type = 'once', sound_name = 'gulp'})", true},
        {"play_sound('gulp', 1, 1, 0.5)", false},
        {"set_soundable('a', 'p', {type = 'once', sound_name = 'data/sound/gulp.wav'})", false},
    };
    const std::string names = folded_section("### Presentation, camera, time and sound");
    for (const auto& each : cases) {
        run_lua(each.code);
        update_area(1, 0.05);
        mix();
        const std::vector<std::string> lines = take_log();
        EXPECT_EQ(lines.empty(), each.plays) << each.code;
        if (std::string(each.code).starts_with("play_sound('gulp'")) {
            ASSERT_EQ(lines.size(), 4u);
            for (const std::string& line : lines) EXPECT_THAT(names, HasSubstr(line));
            EXPECT_EQ(lines[3], "* ridaz voice mix stereo data fatal: no base sample");
        }
        for (int i = 0; i < 8; ++i) mix();  // the voices finish
        run_lua("clear_soundable('a', 'p')");
    }
    run_lua("close_world()");  // while the voices it used are alive
    pool.stop();

    std::filesystem::create_directories(folder.path() / "music");
    ASSERT_TRUE(make_ogg(folder.file("music/market.ogg"), 4410));
    start_music();
    take_log();
    run_lua("push_song('music/market.ogg', 0, 0)");
    for (int i = 0; i < 3; ++i) player.update(0.05);
    EXPECT_THAT(take_log(), testing::Contains("--- ogg file name music/market.ogg"));
    EXPECT_EQ(player.loop_start_frame, 0);
    EXPECT_EQ(player.loop_end_frame, player.pcm_total);
    EXPECT_GT(player.pcm_total, 0);
    EXPECT_THAT(names, HasSubstr("\"music/market.ogg\""));
    EXPECT_THAT(names, HasSubstr("(0, 0) repeats the whole song"));
}

// The music player has no pause, seek or position: the game's music functions push, pop,
// clear and mute. A fresh song is heard from its first update and reaches full level
// 1 / 0.35 s after it opened; a muted song plays on; popping the top starts the song below
// again from its beginning.
TEST_F(guide_behaviour, TheMusicPlayerPlaysOnAndRestartsButNeverPausesOrSeeks) {
    std::set<std::string> music_functions;
    for (const std::string& name : registered_names())
        if (name.find("song") != std::string::npos || name.find("music") != std::string::npos)
            music_functions.insert(name);
    EXPECT_EQ(music_functions,
              (std::set<std::string>{"clear_songs", "pop_song", "push_song", "set_music_mute"}));
    std::filesystem::create_directories(folder.path() / "music");
    ASSERT_TRUE(make_ogg(folder.file("music/a.ogg"), 44100));
    ASSERT_TRUE(make_ogg(folder.file("music/b.ogg"), 44100));
    start_music();
    std::vector<short> buffer(2 * 4410);
    const auto heard = [&] {
        player.fill_buffer(buffer.data(), 4410);
        return std::any_of(buffer.begin(), buffer.end(), [](short v) { return v != 0; });
    };
    const auto play_for = [&](double seconds) {
        for (int i = 0; i < std::lround(seconds / 0.05); ++i) player.update(0.05);
    };
    run_lua("push_song('music/a.ogg', 0, 0)");
    play_for(0.05);
    EXPECT_TRUE(heard());
    play_for(2.8);
    EXPECT_LT(player.fade_level, 1);  // 2.85 s after it opened
    play_for(0.05);
    EXPECT_EQ(player.fade_level, 1);  // 2.9 s
    run_lua("set_music_mute(true)");
    play_for(0.3);
    const int muted_at = player.pos;
    EXPECT_FALSE(heard());
    EXPECT_EQ(player.pos, muted_at + 4410);  // played on unheard
    run_lua("set_music_mute(false)");
    play_for(0.3);
    EXPECT_TRUE(heard());
    EXPECT_EQ(player.pos, muted_at + 2 * 4410);
    run_lua("push_song('music/b.ogg', 0, 0)");
    play_for(3);
    EXPECT_EQ(player.playing.name, "music/b.ogg");
    run_lua("pop_song()");
    play_for(3);
    EXPECT_EQ(player.playing.name, "music/a.ogg");
    EXPECT_EQ(player.pos, 0);
    const std::string sound = folded_section("### Presentation, camera, time and sound");
    EXPECT_THAT(sound, HasSubstr("It has no pause, no seek and no position"));
    EXPECT_THAT(sound, HasSubstr("it reaches its full level only 1 / 0.35 ≈ 2.9 s after it "
                                 "opened"));
    EXPECT_THAT(sound, HasSubstr("`pop_song` starts the one below again from its beginning"));
}

// Hands the frame loop a run's frame times, one a frame.
class listed_frames : public playcontroller {
  public:
    std::deque<double> frames;
    double next_frame() override {
        if (frames.empty()) return 0;
        const double next = frames.front();
        frames.pop_front();
        return next;
    }
};

// The explore mode current in a real window and run frame by frame by the game's frame loop,
// over frame times the test gives.
class guide_frames : public guide_behaviour {
  protected:
    void SetUp() override {
        guide_behaviour::SetUp();
        const std::string error = gl_window_open(gl_window::width, gl_window::height, 24);
        if (!error.empty()) GTEST_SKIP() << "GL window: " << error;
        window_open = true;
        apply_resting_gl_state(0, 0, gl_window::width, gl_window::height);
        values.keep(screen);
        screen.window_w = screen.view_w = gl_window::width;
        screen.window_h = screen.view_h = gl_window::height;
        screen.offset_x = screen.offset_y = 0;
        values.set(control, &run);
        values.set(playmode::cur_mode, playmode::explore_mode);
        for (bool* flag : {&quit_flag, &reset_flag, &goslow_flag, &framepause_flag,
                           &screenshot_dumping, &frame_dumping, &dumpaudio_flag})
            values.set(*flag, false);
        values.set(music, nullptr);
    }
    void TearDown() override {
        values.restore();
        mode.reset();
        if (window_open) gl_window_close();
        guide_behaviour::TearDown();
    }
    // Makes the explore mode from game/explore.lua and an area of flat ground to run in.
    void start(const std::string& explore_script) {
        write("game/explore_ui.lua", "");
        write("game/explore.lua", explore_script);
        mode = std::make_unique<play_explore>();
        mode->init(L);
        values.set(playmode::explore, mode.get());
        run_lua(
            "open_world() open_area('a', 8, 8) set_cur_area('a') add_terrain('a', 'ground', {})"
            " last_terrain_added('a')");
    }
    void run_frames(const std::vector<double>& times) {
        for (double each : times) {
            run.frames.push_back(each);
            run_frame(timer, generator);
        }
    }
    double number_of(const std::string& expression) { return std::stod(text_of(expression)); }
    listed_frames run;
    std::unique_ptr<play_explore> mode;
    screenshot_timer timer;
    rngen generator;
    bool window_open = false;
};

// explore.update's dt is game time: over a run they add up to 0.75 of its frames' times,
// times time_factor, whatever the steps; a frame of 0.2 s or more gives less.
TEST_F(guide_frames, ExploreUpdatesAddUpToThreeQuartersOfTheFrameTimes) {
    start(
        "explore = {} total = 0 longest = 0\n"
        "function explore.update(dt) total = total + dt longest = math.max(longest, dt) end\n");
    run_frames({0.05});  // after set_cur_area, the frame's one update is of 0 s
    const struct {
        const char* why;
        std::vector<double> frames;
        const char* time_factor;
        double total;
        double longest;  // step
    } cases[] = {
        {"60 frames of 1/60 s", std::vector<double>(60, 1.0 / 60), "1", 0.75, 0.0125},
        {"frames of one to three steps", {0.02, 0.05, 0.1, 0.19}, "1", 0.75 * 0.36, 0.1425 / 3},
        {"time_factor 2", std::vector<double>(10, 0.1), "2", 1.5, 0.075},
        {"a frame of 0.2 s, the first short of its time", {0.2}, "1", 3 * 0.0375, 0.0375},
        {"a stall of 0.3 s", {0.3}, "1", 3 * 0.045, 0.045},
        {"time_factor 10: steps of nearly 0.5 s", {0.066}, "10", 0.495, 0.495},
    };
    for (const auto& each : cases) {
        run_lua(std::string("total = 0 longest = 0 explore.time_factor = ") + each.time_factor);
        run_frames(each.frames);
        EXPECT_NEAR(number_of("total"), each.total, 1e-9) << each.why;
        EXPECT_NEAR(number_of("longest"), each.longest, 1e-9) << each.why;
    }
    const std::string callbacks = folded_section("## Callbacks the engine calls");
    EXPECT_THAT(callbacks, HasSubstr("| `title_ui` | `update` | the step's game time in seconds: "
                                     "game time is 0.75 × the frame's real time"));
    EXPECT_THAT(callbacks, HasSubstr("| `story` | `update` | the step's game time in seconds"));
    EXPECT_THAT(callbacks, HasSubstr("0.75 × the frame's real time × `time_factor` in all"));
    EXPECT_THAT(callbacks, HasSubstr("a frame of 0.3 s gives 3 × 0.045 = 0.135 s"));
    EXPECT_THAT(callbacks, HasSubstr("a countdown of 30 summed from `dt` takes 40 seconds on the "
                                     "clock"));
    EXPECT_THAT(folded_section("## Limits"),
                HasSubstr("at `time_factor` 10 a step is up to nearly 0.5 s"));
    EXPECT_THAT(folded_tutorial(),
                HasSubstr("A timer that sums `dt` counts game seconds: a countdown of 30 takes 40 "
                          "seconds on the clock"));
}

// The guide's song clock, set to 0 in the update after the one that pushed the song and
// then counting dt / 0.75, holds the real time since the song opened at the end of the
// pushing frame; a pushing frame of more than one update starts it ahead by the next frame's
// time.
TEST_F(guide_frames, TheGuidesSongClockCountsTheRealTimeSinceTheSongOpened) {
    const std::string clock = example_after("### Presentation, camera, time and sound");
    ASSERT_THAT(clock, HasSubstr("local function start_song(path)"));
    std::filesystem::create_directories(folder.path() / "music");
    ASSERT_TRUE(make_ogg(folder.file("music/song.ogg"), 44100));
    start_music();
    start("explore = {}\n" + clock +
          "\nlocal update = explore.update\n"
          "function explore.update(dt)\n"
          "    update(dt)\n"
          "    if go then go = false start_song('music/song.ogg') end\n"
          "end\n"
          "function clock() return song_clock or -1 end\n"
          "function again() song_clock, song_pushed = nil, false end\n");
    run_frames({0.05});  // after set_cur_area, the frame's one update is of 0 s
    const struct {
        const char* why;
        double pushing, next;  // the frame that pushes the song, the one after it
        double ahead;          // of the real time since the song opened
    } cases[] = {
        {"frames of one update", 0.03, 0.05, 0},
        {"a pushing frame of two updates", 0.1, 0.05, 0.05},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        run_lua("again() go = true");
        run_frames({each.pushing});
        EXPECT_TRUE(player.open_flag);
        EXPECT_EQ(player.playing.name, "music/song.ogg");
        run_frames({each.next});
        EXPECT_NEAR(number_of("clock()"), each.ahead, 1e-9);
        // A frame's time runs from the start of the frame before it: these five began when
        // the song opened, at the start of the frame after the pushing one.
        run_frames({0.016, 0.1, 0.04, 0.19, 0.02});
        EXPECT_NEAR(number_of("clock()"), each.ahead + 0.016 + 0.1 + 0.04 + 0.19 + 0.02, 1e-9);
        player.clear_songs();
        player.update(10);  // the song fades out and closes
        ASSERT_FALSE(player.open_flag);
    }
    EXPECT_THAT(folded_section("### Presentation, camera, time and sound"),
                HasSubstr("a longer frame starts it up to a frame's time ahead of the song"));
}

// The guide lists every key name the engine knows; a shortcut named otherwise is code 0,
// which none of the unnamed keys has: only a key SDL cannot identify presses it.
TEST_F(guide_ui, KeysWithoutANameNeitherReachScriptsNorPressAnUnnamedShortcut) {
    sdl_key_names_init();
    const std::string button = section(guide(), "#### `button`");
    const size_t list = button.find("the rest upper case):");
    ASSERT_NE(list, std::string::npos);
    const std::string names = button.substr(list, button.find("Every other key", list) - list);
    std::set<std::string> listed;
    static const std::regex name("`(\\w+)`");
    for (std::sregex_iterator it(names.begin(), names.end(), name), end; it != end; ++it)
        listed.insert((*it)[1].str());
    std::set<std::string> known;
    for (const auto& [word, code] : sdl_key_names_inverse) known.insert(word);
    EXPECT_EQ(listed, known);
    EXPECT_THAT(button, HasSubstr("These " + std::to_string(known.size()) + " names"));

    run_lua(
        "told = '' local go = title_dt.add_element('go', 10, 10, {type = 'button',"
        " shortcut_key = 'F2'}) go.pressed = function() told = told .. 'pressed,' end");
    ui->update(0);
    const struct {
        SDLKey sym;
        bool presses;
    } cases[] = {
        {SDLK_F2, false},   {SDLK_F5, false},   {SDLK_KP5, false},
        {SDLK_MENU, false}, {SDLK_HOME, false}, {SDLK_UNKNOWN, true},
    };
    for (const auto& each : cases) {
        run_lua("told = ''");
        key(each.sym, 0);
        key_up(each.sym);
        ui->update(0);
        EXPECT_EQ(text_of("told"), each.presses ? "pressed," : "") << each.sym;
        if (each.sym != SDLK_UNKNOWN) {
            EXPECT_EQ(get_key_name_from_sdl_key(each.sym), "") << each.sym;
        }
    }
}

// A control value Lua reads as a number arrives as the number written with six decimals; a
// tag in front keeps it as text.
TEST_F(guide_ui, AControlNumberShowsWithSixDecimals) {
    const struct {
        const char* parse;
        const char* shown;
    } cases[] = {
        {"3", "3.000000"},
        {"'3'", "3.000000"},
        {"' 1 '", "1.000000"},
        {"'<d>' .. 3", "3"},
    };
    for (const auto& each : cases) {
        nisk::element_textbox& box = add_box("default_delay = 0");
        run_lua(std::string("title_dt.control('box', {type = 'parse', parse = ") + each.parse +
                "})");
        ui->update(0.05);
        ASSERT_EQ(box.lines.size(), 1u) << each.parse;
        std::string shown;
        for (const std::string& word : words_of_line(box, 0)) shown += word;
        EXPECT_EQ(shown, each.shown) << each.parse;
        run_lua("title_dt.del_element('box')");
        ui->update(0);
    }
    const std::string control = folded_section("## The UI table `ui`");
    EXPECT_THAT(control, HasSubstr("shows \"3.000000\""));
    EXPECT_THAT(control, HasSubstr("`\"<d>\" .. n`"));
}

// The guide's HUD line is made again with its new text when the value changes, and an
// icon's text hides and shows through the "alpha" control.
TEST_F(guide_ui, TheHudRecipeRemakesItsLineAndHides) {
    std::string example = example_after("### UI elements (`add_element`)");
    ASSERT_THAT(example, HasSubstr("function show_lap(n)"));
    example = std::regex_replace(example, std::regex("explore_dt"), "title_dt");
    run_lua(example);
    const auto shown = [&]() -> const nisk::renderable_text& {
        ui->update(0);
        const auto& icon = dynamic_cast<const nisk::element_icon&>(element("lap"));
        return dynamic_cast<const nisk::renderable_text&>(*icon.renderable);
    };
    take_log();
    for (int lap : {1, 2, 2}) {
        run_lua("show_lap(" + std::to_string(lap) + ")");
        EXPECT_EQ(shown().text, "Lap " + std::to_string(lap) + " of 3");
    }
    run_lua("title_dt.control('lap', {alpha = 0})");
    EXPECT_EQ(shown().alpha, 0);
    run_lua("title_dt.control('lap', {alpha = 1})");
    EXPECT_EQ(shown().alpha, 1);
    for (const std::string& line : take_log())
        EXPECT_THAT(line, HasSubstr("simple")) << "only the font the test has not registered";
}

// The WAV encodings the guide says load do, and each other one is refused with the two lines
// it gives (its "XXXX" standing for a chunk's four bytes, "L" and "N" for numbers).
TEST_F(guide_behaviour, TheWavEncodingsLoadOrAreRefusedAsTheGuideSays) {
    using asset_bytes::wav;
    const std::string quiet(4 * 400, '\0');
    const std::string loud = asset_bytes::s16(std::vector<int16_t>(800, 1000));
    const std::string plain = wav(1, 44100, 16, quiet);
    // The file with its data chunk's length (the 4 bytes before the sound) replaced.
    const auto data_length = [&](const std::string& sound, uint32_t length) {
        std::string file = wav(1, 44100, 16, sound);
        file.replace(file.size() - sound.size() - 4, 4, asset_bytes::le32(length));
        return file;
    };
    // The guide's line as a pattern of the engine's.
    const auto pattern_of = [](const std::string& line) {
        std::string escaped =
            std::regex_replace(line, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
        escaped = std::regex_replace(escaped, std::regex("XXXX"), ".{4}");
        return std::regex(std::regex_replace(escaped, std::regex("\\b[LN]\\b"), "[0-9]+"));
    };
    // Format tag 0xFFFE: the 16-byte format followed by its 22-byte extension, the sample kind
    // (a GUID) saying integer PCM.
    const auto extensible = [&](int channels, int bits) {
        std::string file = wav(channels, 44100, bits, quiet, 0xFFFE);
        const std::string extension =
            std::string("\x16\0", 2) + char(bits) + '\0' +
            asset_bytes::le32(channels == 2 ? 3 : 4) +
            std::string("\x01\0\0\0\0\0\x10\0\x80\0\0\xaa\0\x38\x9b\x71", 16);
        file.insert(36, extension);
        file.replace(16, 4, asset_bytes::le32(16 + 24));
        file.replace(4, 4, asset_bytes::le32(uint32_t(file.size() - 8)));
        return file;
    };
    const struct {
        const char* name;
        std::string file;
        std::string line;  // the guide's second line; empty: the sample loads
    } cases[] = {
        {"pcm8", wav(2, 8000, 8, quiet), ""},
        {"pcm16", plain, ""},
        {"float32", wav(1, 22050, 32, quiet, 3), ""},
        {"pcm24", wav(1, 44100, 24, quiet), "--- Unknown 24-bit PCM data format"},
        {"pcm32", wav(1, 44100, 32, quiet), "--- Unknown 32-bit PCM data format"},
        {"float64", wav(1, 44100, 64, quiet, 3), "--- Unknown WAVE data format: 0x0003"},
        {"extensible16", extensible(2, 16), "--- Unknown WAVE data format: 0xfffe"},
        {"extensible24", extensible(1, 24), "--- Unknown WAVE data format: 0xfffe"},
        {"piped", data_length(quiet, 0xFFFFFFFF),
         "--- chunk ``data'' claims 4294967295 bytes, N held"},
        {"piped0", data_length(quiet, 0), "--- Error reading from datastream"},
        {"piped0loud", data_length(loud, 0), "--- chunk ``XXXX'' claims L bytes, N held"},
    };
    ridaz_mixer pool;
    pool.init(16);             // a voice for each case
    process_values uses_pool;  // puts the mixer back before `pool` goes
    uses_pool.set(mixer, &pool);
    const std::string guide_lines = folded_section("### Presentation, camera, time and sound");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("data/sound/") + c.name + ".wav";
        write(name, c.file);
        const std::vector<std::string> lines = lines_of("play_sound('" + name + "', 1, 1, 0.5)");
        if (c.line.empty()) {
            EXPECT_THAT(lines, testing::IsEmpty());
            continue;
        }
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "* load sample fatal: SDL_LoadWAV_RW failed loading ``" + name + "''");
        EXPECT_TRUE(std::regex_match(lines[1], pattern_of(c.line))) << lines[1];
        EXPECT_NE(guide_lines.find('"' + c.line + '"'), std::string::npos) << c.line;
    }
    EXPECT_NE(guide_lines.find(
                  "\"* load sample fatal: SDL_LoadWAV_RW failed loading ``\" + name + \"''\""),
              std::string::npos);
    pool.stop();
}

// The guide's failing script is logged as its log section shows: the error's own lines and
// each level of the traceback go on as "--- " lines, and a WARN text's lines the same way.
TEST_F(guide_behaviour, AScriptErrorIsLoggedAsTheLogSectionShows) {
    const std::vector<std::string> expected = lines_the_log_section_shows();
    ASSERT_FALSE(expected.empty());
    // The sample's message handler, which adds the traceback.
    register_with_std(read_file(OSSAWAY_SOURCE_DIR "/sample/game/lib/std.lua"));
    EXPECT_EQ(lines_of_the_log_sections_script(), expected);
    EXPECT_EQ(lines_of("WARN('kept\\n\\tand this')"),
              (std::vector<std::string>{"! kept", "--- and this"}));
}

// The guide's entry box on its frame: hung in the frame's middle and drawn in front of it,
// it takes letters and Return.
TEST_F(guide_ui, TheEntryBoxExampleSitsOnItsFrame) {
    const std::string example = example_after("#### `entrybox`");
    ASSERT_THAT(example, HasSubstr("type = \"entrybox\""));
    run_lua(example);
    ui->update(0);
    ui->update(0);
    const nisk::element& back = element("name_back");
    const nisk::element& entry = element("name");
    EXPECT_EQ(entry.pos[0], back.pos[0] + 8);
    EXPECT_EQ(entry.pos[1], back.pos[1] + 8);
    EXPECT_LT(entry.pos[2], back.pos[2]);  // drawn after it
    take_log();
    key(SDLK_a, 'A');
    key(SDLK_RETURN, 13);
    EXPECT_EQ(take_log(), std::vector<std::string>{"! name: A"});
}

// The guide's slider: the knob starts at the value 0.5, follows the mouse while the button
// is held over the track, and stays when it is let go.
TEST_F(guide_ui, TheSliderExampleFollowsTheMouseWhileHeld) {
    const std::string example = example_after("#### `icon`, `slide`, `dragarea`, `move`");
    ASSERT_THAT(example, HasSubstr("function slider.update()"));
    run_lua(example);
    const auto settle = [&] {
        run_lua("slider.update()");
        ui->update(0);
        ui->update(0);
    };
    settle();
    const nisk::element& track = element("track");
    const nisk::element& knob = element("knob");
    const double left = track.pos[0], middle = track.pos[1] + 8;
    // The knob's centre stands the value's share of the track from its left end (the move
    // element is 1 wide, so its middle is half a unit in).
    EXPECT_EQ(knob.pos[0] + 4, left + 0.5 + 100);
    mouse_at(static_cast<int>(left) + 150, static_cast<int>(middle));
    left_button(true);
    settle();
    EXPECT_EQ(text_of("slider.value"), "0.75");
    EXPECT_EQ(knob.pos[0] + 4, left + 0.5 + 150);
    left_button(false);
    mouse_at(static_cast<int>(left) + 20, static_cast<int>(middle));
    settle();
    EXPECT_EQ(text_of("slider.value"), "0.75");
    EXPECT_EQ(text_of("title_dt.get_properties().mousepos_x"), std::to_string(int(left) + 20));
}

}  // namespace
