// A small terrain drawn in a real window: what each pass draws, the lists compiled once per
// change whatever the pass, the reflection mask in the stencil, and the resting GL state
// after every pass.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/resting_state.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "terrain_fixture.h"

namespace {

constexpr int tiles = 4;
constexpr float pixels_per_tile = float(gl_window::width) / tiles;

class terrain_render : public gl_window {
  protected:
    lua_test_state lua;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    terrasurf solid, visual;

    void SetUp() override {
        gl_window::SetUp();
        blocklabel::clear_labels();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        glClearStencil(0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    void TearDown() override {
        blocklabel::clear_labels();
        gl_window::TearDown();
    }

    // Rows of the terrains that make builds and draw shows; the tests of strips use more.
    int rows = tiles;
    // How far one unit of altitude moves a point up the window, in tiles, so that altitude
    // changes show in a view from above.
    float altitude_shear = 0;

    // A tiles x rows terrain, white everywhere, refreshed as its area would; the altitudes,
    // when given, are set row by row before the refresh.
    ref<terrain> make(const std::string& description, const std::vector<double>& altitudes = {}) {
        lua.push(description);
        ref<terrain> t = generate_terrain(nullptr, "ground", tiles, rows, lua);
        lua_pop(lua.get(), 1);
        for (size_t k = 0; k < altitudes.size(); ++k)
            t->set_altitude(int(k % tiles), int(k / tiles), altitudes[k]);
        solid.init(tiles, rows);
        visual.init(tiles, rows);
        refresh_terrain_surfaces({t}, solid, visual);
        return t;
    }

    // Tile (x, y) fills a cell of the view, y running down the window as south does on
    // screen, altitudes sheared up it.
    void push_tile_view() const {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, width, 0, height, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        glTranslatef(0, float(height), 0);
        glScalef(pixels_per_tile, -float(height) / float(rows), -1);
        const float shear[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, altitude_shear, 1, 0, 0, 0, 0, 1};
        glMultMatrixf(shear);
    }
    static void pop_tile_view() {
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    }

    // Draws one pass the way the world sets it up, in the tile view.
    void draw(terrain& t, int pass, bool build_view = false) {
        push_tile_view();
        if (pass == 1) {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_ALWAYS, 1, 1);
            glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        }
        if (pass == 3) glDepthMask(GL_FALSE);
        terrain_view tv;
        tv.pass = pass;
        tv.build_view = build_view;
        t.render(tv);
        if (pass == 3) glDepthMask(GL_TRUE);
        if (pass == 1) glDisable(GL_STENCIL_TEST);
        pop_tile_view();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "pass " << pass;
        EXPECT_TRUE(gl_state_rests(view)) << "pass " << pass;
    }

    // The window pixel at the middle of tile (x, y).
    static rgba_pixel tile_pixel(int x, int y) {
        return read_pixel(int((x + 0.5) * pixels_per_tile),
                          height - 1 - int((y + 0.5) * pixels_per_tile));
    }
    static int tile_stencil(int x, int y) {
        return read_stencil(int((x + 0.5) * pixels_per_tile),
                            height - 1 - int((y + 0.5) * pixels_per_tile));
    }
};

const char* white = "{min_color = 'ffffff', max_color = 'ffffff'}";

}  // namespace

TEST_F(terrain_render, PassesDrawWhatTheyServe) {
    const struct {
        const char* description;
        int pass;
        bool colour;  // pixels drawn in tile (1, 1)
        int stencil;  // stencil there afterwards, from a scene that left 1 everywhere
    } cases[] = {
        {white, 1, true, 1},    // opaque terrain in the opaque pass
        {white, 3, false, 1},   // ... not in the transparent one
        {white, 8, false, 1},   // nor in any other pass
        {white, 10, false, 1},  //
        {white, 12, false, 1},  //
        {"{min_color = 'ffffff', max_color = 'ffffff', transparent_flag = true}", 3, true, 1},
        {"{min_color = 'ffffff', max_color = 'ffffff', transparent_flag = true}", 1, false, 1},
        // a reflecting terrain leaves no colour, only its value in the stencil
        {"{min_color = 'ffffff', reflection_flag = true, reflection_value = 0}", 1, false, 0},
        {"{min_color = 'ffffff', reflection_flag = true, reflection_value = 3}", 1, false, 1},
    };
    for (const auto& c : cases) {
        glClearStencil(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glClearStencil(0);
        ref<terrain> t = make(c.description);
        draw(*t, c.pass);
        const rgba_pixel p = tile_pixel(1, 1);
        EXPECT_EQ(p.r > 0, c.colour) << c.description << " pass " << c.pass;
        EXPECT_EQ(tile_stencil(1, 1) & 1, c.stencil) << c.description << " pass " << c.pass;
        EXPECT_EQ(t->compile_count, 1) << "compiled at the first draw, whatever its pass";
    }
}

TEST_F(terrain_render, ListsAreCompiledOncePerChangeNotPerFrame) {
    ref<terrain> t = make(white);
    EXPECT_EQ(t->compile_count, 0);
    for (int frame = 0; frame < 3; ++frame) {
        draw(*t, 1);
        draw(*t, 3);
    }
    EXPECT_EQ(t->compile_count, 1);
    t->set_altitude(2, 2, -1);
    for (int frame = 0; frame < 3; ++frame) draw(*t, 1);
    EXPECT_EQ(t->compile_count, 2);
    t->refresh_visibility(&visual);
    draw(*t, 12);  // nothing drawn, the pending compilation still happens
    EXPECT_EQ(t->compile_count, 3);
    EXPECT_FALSE(t->dirty);
}

TEST_F(terrain_render, OnlyCellsNearVisiblePointsAreDrawn) {
    ref<terrain> t = make(white);
    // Visible only at point (0, 0): its fan and the spread reach one tile further.
    for (terrain::point& p : t->points) p.visible = false;
    t->points[0].visible = true;
    t->init_renderpoints();
    t->dirty = true;
    draw(*t, 1);
    EXPECT_GT(tile_pixel(0, 0).r, 0);
    EXPECT_GT(tile_pixel(1, 1).r, 0);
    EXPECT_EQ(tile_pixel(2, 2).r, 0);
    // The build-mode view draws every quad of raw altitudes, visible or not.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(*t, 1, true);
    EXPECT_GT(tile_pixel(2, 2).r, 0);
}

TEST_F(terrain_render, TinyTerrainsDrawNothingAndRaiseNoError) {
    const int sizes[][2] = {{1, 1}, {1, 4}, {4, 1}, {2, 2}};
    for (const auto& s : sizes) {
        lua.push("{drift_rate_x = 0.5}");  // the drift's texture matrix must be put back too
        ref<terrain> t = generate_terrain(nullptr, "small", s[0], s[1], lua);
        lua_pop(lua.get(), 1);
        terrasurf v;
        v.init(s[0], s[1]);
        v.refresh({t}, terrasurf::visual_type);
        t->refresh_visibility(&v);
        t->update(0.25);
        draw(*t, 1);
        draw(*t, 1, true);
    }
}

TEST_F(terrain_render, AnEditRecompilesOnlyTheBuildStripsItReachesAndDrawsAsAFreshCompile) {
    rows = 2 * terrain::edit_strip_rows + 8;  // two whole strips and a short one
    altitude_shear = 1;
    const char* ramp = "{min_color = 'ff0000', max_color = '0000ff', min_altitude = -3}";
    std::vector<double> hills(size_t(tiles) * rows);
    for (size_t k = 0; k < hills.size(); ++k) hills[k] = -1.5 * (1 + std::sin(double(k) * 0.7));
    const auto frame = [&](terrain& t, bool build_view) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(t, 1, build_view);
        return read_pixels(0, 0, width, height);
    };
    const struct {
        int y;                      // row of the edited point
        std::vector<int> compiled;  // strips compiled again: those holding quad rows y, y + 1
    } cases[] = {
        {0, {1, 0, 0}},                                 // row 0 has no quad above it
        {5, {1, 0, 0}},                                 //
        {terrain::edit_strip_rows - 1, {1, 1, 0}},      // its second quad row opens strip 1
        {terrain::edit_strip_rows, {0, 1, 0}},          //
        {2 * terrain::edit_strip_rows + 3, {0, 0, 1}},  // the short last strip
        {rows - 1, {0, 0, 1}},                          // no quad row below the last
    };
    for (const auto& c : cases) {
        ref<terrain> edited = make(ramp, hills);
        const auto normal_before = frame(*edited, false);
        const auto build_before = frame(*edited, true);
        edited->set_altitude(2, c.y, -9);
        const auto build_after = frame(*edited, true);
        EXPECT_EQ(edited->compile_count, 2) << "row " << c.y;
        EXPECT_EQ(edited->edit_strip_compile_count.size(), size_t(3));
        for (size_t k = 0; k < c.compiled.size(); ++k)
            EXPECT_EQ(edited->edit_strip_compile_count[k], 1 + c.compiled[k])
                << "row " << c.y << " strip " << k;
        EXPECT_FALSE(build_after == build_before) << "row " << c.y << ": the edit must show";
        EXPECT_TRUE(frame(*edited, false) == normal_before) << "row " << c.y;

        // The same terrain compiled whole after the same edit draws the same pixels.
        ref<terrain> fresh = make(ramp, hills);
        fresh->set_altitude(2, c.y, -9);
        EXPECT_TRUE(frame(*fresh, true) == build_after) << "row " << c.y;
        EXPECT_TRUE(frame(*fresh, false) == normal_before) << "row " << c.y;
        EXPECT_EQ(fresh->compile_count, 1);
    }
}

TEST_F(terrain_render, EditsBetweenDrawsShareOneCompileAndARefreshCompilesEverything) {
    rows = 2 * terrain::edit_strip_rows + 8;
    ref<terrain> t = make(white);
    draw(*t, 1);
    t->set_altitude(0, 2, -1);
    t->set_altitude(1, 3, -1);
    t->set_altitude(0, rows - 1, -1);
    t->set_altitude(0, rows, -1);  // outside: marks nothing
    draw(*t, 1);
    EXPECT_EQ(t->compile_count, 2);
    EXPECT_EQ(t->edit_strip_compile_count, (std::vector<int>{2, 1, 2}));
    // A refresh after an edit changes the normal view: every list is compiled.
    t->set_altitude(0, 2, -2);
    t->refresh_visibility(&visual);
    draw(*t, 1);
    EXPECT_EQ(t->compile_count, 3);
    EXPECT_EQ(t->edit_strip_compile_count, (std::vector<int>{3, 2, 3}));
}

// The normal view is drawn from buffers filled once: eight triangles around each drawn centre
// and a quad of skirt for each south edge step, and the same pixels as sending every vertex
// one by one, in the same order, with the same colour, normal and texture coordinates.
TEST_F(terrain_render, TheNormalViewDrawsFromBuffersTheTrianglesOfEachVertexSent) {
    rows = 12;
    altitude_shear = 0.5f;
    std::vector<double> hills(size_t(tiles) * rows);
    for (size_t k = 0; k < hills.size(); ++k) hills[k] = -1.5 * (1 + std::sin(double(k) * 0.7));
    ref<terrain> t = make("{min_color = 'ff0000', max_color = '0000ff', min_altitude = -3}", hills);
    for (size_t k = 3 * tiles; k < 9 * tiles; ++k) t->points[k].visible = false;  // a band
    t->init_renderpoints();
    t->dirty = true;

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(*t, 1);
    const std::vector<rgba_pixel> drawn = read_pixels(0, 0, width, height);
    const int rw = 2 * tiles + 1;
    const auto at = [&](int i, int r) -> const terrain::renderpoint& {
        return t->renderpoints[size_t(r) * rw + i];
    };
    int centres = 0, skirt_steps = 0;
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < tiles; ++x) centres += at(2 * x + 1, 2 * y + 1).drawn;
    for (int i = 0; i <= 2 * tiles - 3; ++i)
        skirt_steps += at(i, 2 * rows - 2).visible || at(i + 1, 2 * rows - 2).visible;
    EXPECT_EQ(t->view_fan_indices, 24 * centres);
    EXPECT_EQ(t->view_skirt_vertices, 4 * skirt_steps);
    ASSERT_GT(centres, 0);
    ASSERT_LT(centres, (tiles - 1) * (rows - 1));  // some fans are left out

    // The reference: the same drawing state, every vertex sent on its own.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    push_tile_view();
    glEnable(GL_TEXTURE_2D);
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    const auto send = [](const terrain::renderpoint& p) {
        glColor4fv(p.color);
        glNormal3f(0, 0, -1);
        glTexCoord2fv(p.uv);
        glVertex3fv(p.pos);
    };
    glBegin(GL_TRIANGLES);
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < tiles; ++x) {
            const int ci = 2 * x + 1, cr = 2 * y + 1;
            if (!at(ci, cr).drawn) continue;
            const int ring[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                    {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
            for (int k = 0; k < 8; ++k) {
                send(at(ci + ring[k][0], cr + ring[k][1]));
                send(at(ci, cr));
                send(at(ci + ring[(k + 1) % 8][0], cr + ring[(k + 1) % 8][1]));
            }
        }
    glEnd();
    glColor4f(1, 1, 1, 1);
    glNormal3f(0, 1, 0);
    glBegin(GL_QUADS);
    for (int i = 0; i <= 2 * tiles - 3; ++i) {
        const terrain::renderpoint& a = at(i, 2 * rows - 2);
        const terrain::renderpoint& b = at(i + 1, 2 * rows - 2);
        if (!a.visible && !b.visible) continue;
        glTexCoord2fv(a.uv);
        glVertex3fv(a.pos);
        glVertex3f(a.pos[0], a.pos[1], 1.0f);
        glVertex3f(b.pos[0], b.pos[1], 1.0f);
        glVertex3fv(b.pos);
    }
    glEnd();
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_TEXTURE_2D);
    pop_tile_view();
    apply_resting_gl_state(view.x, view.y, view.w, view.h);
    EXPECT_TRUE(read_pixels(0, 0, width, height) == drawn);
}
