#include "terrain/terrain.h"

#include <gtest/gtest.h>

#include "terrain/label_table.h"
#include "terrain_fixture.h"

using Terrain = terrain_fixture;

TEST_F(Terrain, AnEmptyDescriptionGivesAFlatGreyWalkableTerrain) {
    const int before = lua_gettop(lua);
    ref<terrain> t = make("{}", 4, 3);
    EXPECT_EQ(lua_gettop(lua), before);
    EXPECT_EQ(t->label_id, 1);
    EXPECT_EQ(blocklabel::get_label(1).kind, blocklabel::label_terrain);
    EXPECT_EQ(blocklabel::get_label(1).name, "ground");
    ASSERT_EQ(t->points.size(), 12u);
    for (const terrain::point& p : t->points) EXPECT_EQ(p.altitude, 0);
    EXPECT_EQ(t->max_altitude, 0);
    EXPECT_EQ(t->min_altitude, -1);
    EXPECT_EQ(t->max_color, (vecco<float, 4>(0.25f, 0.25f, 0.25f, 1.0f)));
    EXPECT_FALSE(t->reflection_flag);
    EXPECT_FALSE(t->drifting);
    EXPECT_FALSE(t->transparent_flag);
    EXPECT_FALSE(t->blocking_flag);
    EXPECT_EQ(t->step_factor, 1);
    EXPECT_FALSE(t->bump_noise);
    EXPECT_TRUE(t->turbulence_noise_u && t->turbulence_noise_v);
    EXPECT_TRUE(t->dirty);
    // The lists and buffers take their GL names at the first drawing, not here.
    EXPECT_EQ(t->edit_list->gl_list, -1);
    EXPECT_FALSE(t->view_points);
    EXPECT_EQ(t->compile_count, 0);
}

TEST_F(Terrain, DescriptionKeys) {
    const struct {
        const char* description;
        double max_altitude;
        int reflection_value;
        bool drifting;
    } cases[] = {
        {"{init_altitude = 3}", 3, 0, false},                      // max follows init
        {"{init_altitude = 3, max_altitude = -2}", -2, 0, false},  // unless given
        {"{reflection_value = 2.9}", 0, 2, false},                 // truncated toward zero
        {"{reflection_value = -2.9}", 0, -2, false},               //
        {"{reflection_value = 0/0}", 0, 0, false},                 // NaN reads as 0
        {"{reflection_value = 1e300}", 0, 2147483647, false},      // clamped, never UB
        {"{drift_rate_z = 0.5}", 0, 0, true},                      // z alone drifts
        {"{drift_rate_x = '0.1'}", 0, 0, true},                    // numeric string
        {"{drift_rate_x = true}", 0, 0, false},                    // wrong type: default
    };
    for (const auto& c : cases) {
        ref<terrain> t = make(c.description, 2, 2);
        EXPECT_EQ(t->max_altitude, c.max_altitude) << c.description;
        EXPECT_EQ(t->reflection_value, c.reflection_value) << c.description;
        EXPECT_EQ(t->drifting, c.drifting) << c.description;
    }
}

TEST_F(Terrain, DriftsWrapXAndYKeepingTheirSignButNotZ) {
    ref<terrain> t =
        make("{drift_rate_x = -0.3, drift_rate_z = 0.5, reflection_drift_rate_y = 0.75}", 2, 2);
    for (int s = 0; s < 5; ++s) t->update(1.0);
    EXPECT_NEAR(t->drift_offset[0], -0.5, 1e-12);
    EXPECT_NEAR(t->drift_offset[2], 2.5, 1e-12);
    EXPECT_NEAR(t->reflection_drift_offset[1], 0.75, 1e-12);  // 3.75 wrapped
}

TEST_F(Terrain, ReadsOutsideTheGridAnswerZeroAndWritesAreIgnored) {
    ref<terrain> t = make("{init_altitude = -2}", 1, 1);
    t->dirty = false;
    const struct {
        int x, y;
    } outside[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-2147483647 - 1, 2147483647}};
    for (const auto& c : outside) {
        t->set_altitude(c.x, c.y, 7);
        EXPECT_EQ(t->get_altitude(c.x, c.y), 0);
        EXPECT_EQ(t->get_filtered_altitude(c.x, c.y), 0);
        // The edge point clamps to the one point of a 1 x 1 grid.
        EXPECT_EQ(t->get_edge_point(c.x, c.y).altitude, -2);
    }
    EXPECT_FALSE(t->dirty);
    EXPECT_EQ(t->get_altitude(0, 0), -2);
    t->set_altitude(0, 0, 1.1);
    EXPECT_TRUE(t->dirty);
    EXPECT_EQ(t->get_altitude(0, 0), double(1.1f));
}

TEST_F(Terrain, RandomTextureCoordinatesDependOnTheBumpFilterAndEachRebuild) {
    ref<terrain> plain = make("{}", 3, 3);
    ref<terrain> bumped = make("{filter_bump_flag = true, filter_bump_prelimit = -100}", 3, 3);
    ref<terrain> again = make("{}", 3, 3);
    plain->init_renderpoints();
    bumped->init_renderpoints();
    again->init_renderpoints();
    EXPECT_NE(plain->renderpoints[4].uv[0], bumped->renderpoints[4].uv[0]);
    EXPECT_EQ(plain->renderpoints[4].uv[0], again->renderpoints[4].uv[0]);
    const float first = plain->renderpoints[4].uv[0];
    plain->init_renderpoints();
    EXPECT_NE(plain->renderpoints[4].uv[0], first);
}

TEST_F(Terrain, EdgeAndLightmapTextureCoordinates) {
    const struct {
        const char* description;
        float u, v;  // at a render point of a flat terrain visible everywhere
    } cases[] = {
        // edge distance 5 everywhere, no turbulence: 5/3 times the factor
        {"{edge_texcoords_flag = true, edge_texcoords_turbulence_factor = 0,"
         " edge_texcoords_factor = 0.3}",
         0.5f, 0.5f},
        // clamped to 0.99 then inverted
        {"{edge_texcoords_flag = true, edge_texcoords_turbulence_factor = 0,"
         " edge_texcoords_clamp_invert = true}",
         0.01f, 0.01f},
        // lightmap: vertical normal gives u 0.05; altitude 0 on the default ramp gives 1,
        // clamped to 0.95
        {"{lightmap_texcoords_flag = true}", 0.05f, 0.95f},
        // equal ramp ends read as t = 0, clamped to 0.05, never NaN
        {"{lightmap_texcoords_flag = true, min_altitude = 0, max_altitude = 0}", 0.05f, 0.05f},
    };
    for (const auto& c : cases) {
        ref<terrain> t = make(c.description, 3, 3);
        std::vector<ref<terrain>> list{t};
        terrasurf solid, visual;
        solid.init(3, 3);
        visual.init(3, 3);
        refresh_terrain_surfaces(list, solid, visual);
        const terrain::renderpoint& rp = t->renderpoints[3 * 7 + 3];
        EXPECT_NEAR(rp.uv[0], c.u, 1e-6) << c.description;
        EXPECT_NEAR(rp.uv[1], c.v, 1e-6) << c.description;
    }
}

// The render grid is the largest part of a terrain. It is taken when the terrain is made, so
// the area's refresh of all its terrains at once reuses that memory instead of taking new.
TEST_F(Terrain, TheRenderGridIsTakenWhenTheTerrainIsMade) {
    ref<terrain> t = make("{}", 5, 4);
    ASSERT_EQ(t->renderpoints.size(), 11u * 9u);
    const terrain::renderpoint* held = t->renderpoints.data();
    std::vector<ref<terrain>> list{t};
    terrasurf solid, visual;
    solid.init(5, 4);
    visual.init(5, 4);
    refresh_terrain_surfaces(list, solid, visual);
    refresh_terrain_surfaces(list, solid, visual);
    EXPECT_EQ(t->renderpoints.data(), held);
    EXPECT_EQ(t->renderpoints.size(), 11u * 9u);
}

TEST_F(Terrain, RenderGridTakesItsSourcesAndSpreadsDrawnTwice) {
    ref<terrain> t = make("{}", 5, 5);
    set_rows(*t, {0, 0, 0,  0, 0,  //
                  0, 0, 0,  0, 0,  //
                  0, 0, -4, 0, 0,  //
                  0, 0, 0,  0, 0,  //
                  0, 0, 0,  0, 0});
    for (terrain::point& p : t->points) p.filtered_altitude = p.altitude;
    t->points[12].visible = true;
    t->init_renderpoints();
    const int rw = 11;
    EXPECT_EQ(t->renderpoints.size(), 121u);
    const terrain::renderpoint& centre = t->renderpoints[5 * rw + 5];
    EXPECT_EQ(centre.pos[2], -4);
    EXPECT_EQ(t->renderpoints[5 * rw + 4].pos[2], -2);  // tile edge: two sources
    EXPECT_EQ(t->renderpoints[4 * rw + 4].pos[2], -1);  // tile corner: four sources
    // Row 0 repeats row 2; the last row takes the last points alone.
    for (int i = 0; i < rw; ++i)
        EXPECT_EQ(t->renderpoints[i].pos[2], t->renderpoints[2 * rw + i].pos[2]);
    int visible = 0, drawn = 0;
    for (const terrain::renderpoint& rp : t->renderpoints) {
        visible += rp.visible;
        drawn += rp.drawn;
    }
    EXPECT_EQ(visible, 9);    // the point and the eight edges and corners around it
    EXPECT_EQ(drawn, 7 * 7);  // two rings further
}
