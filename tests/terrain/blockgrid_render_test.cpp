// Which blocks and faces a grid draws, its visibility roof, and its drawing in a real window:
// sections culled by the frustum, the untextured lists for picking and shadows, the build
// mode, and the resting GL state after every drawing.
#include <GL/glew.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "blockgrid_fixture.h"
#include "render/resting_state.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"

namespace {

const char* const room_types = R"({
    air = {walkthrough_flag = true},
    stone = {},
    floor = {floor_flag = true},
    glass = {transparent_flag = true},
    ghost = {invisible_flag = true},
    lid = {skip_faces = {"bottom"}},
})";

class blockgrid_faces : public ::testing::Test {
  protected:
    lua_test_state L;
    ref<blockgrid> grid = make_grid(L, room_types, 10, 10);

    int skips(int x, int y, int level) const { return grid->stack(x, y)[size_t(level)].face_skips; }
    void refresh(bool build_mode = false) {
        grid->update_render_flags(build_mode);
        grid->update_face_skips();
    }
};

}  // namespace

TEST_F(blockgrid_faces, neighbours_hide_the_faces_they_cover) {
    put(*grid, 1, 1, {"stone", "stone"});  // a stack of two
    put(*grid, 2, 1, {"stone"});           // opaque east neighbour of the lower block
    put(*grid, 1, 2, {"glass"});           // transparent south neighbour
    put(*grid, 2, 2, {"glass"});           // transparent next to transparent
    put(*grid, 1, 0, {"ghost"});           // invisible north neighbour
    put(*grid, 5, 5, {"air", "lid"});      // air below, bottom never drawn
    refresh();
    const struct {
        int x, y, level, skips;
    } cases[] = {
        {1, 1, 0, 8 | 1},   // stone east and above; glass and an invisible block hide nothing
        {1, 1, 1, 0},       // the upper block keeps every face, its bottom included
        {2, 1, 0, 4},       // the stone to the west hides; the glass to the south does not
        {1, 2, 0, 32 | 8},  // the stone to the north and the glass to the east hide
        {2, 2, 0, 32 | 4},  // glass hides glass; the stone to the north hides it too
        {5, 5, 1, 2},       // air below hides nothing; the type's own mask stays
    };
    for (const auto& c : cases)
        EXPECT_EQ(skips(c.x, c.y, c.level), c.skips) << c.x << "," << c.y << "," << c.level;
    // The invisible block is not drawn, hides nothing, and in the build mode is drawn.
    EXPECT_FALSE(grid->stack(1, 0)[0].rendered);
    EXPECT_EQ(skips(1, 1, 0) & 32, 0);
    EXPECT_FALSE(grid->stack(5, 5)[0].rendered);  // air
    refresh(true);
    EXPECT_TRUE(grid->stack(1, 0)[0].rendered);
    EXPECT_EQ(skips(1, 1, 0) & 32, 0);
}

TEST_F(blockgrid_faces, roof_over_the_viewer) {
    // Floors at levels 1 and 5 over the viewer's cell; a viewer on level 2 is at z = -1.0.
    put(*grid, 3, 3, {"stone", "floor", "air", "air", "air", "floor", "stone"});
    put(*grid, 4, 3, {"stone", "stone", "stone", "stone", "stone", "stone", "stone"});
    EXPECT_TRUE(grid->update_visibility({3.5, 3.5, -1.0}, nullptr));
    EXPECT_EQ(grid->roof_level, 6);
    EXPECT_DOUBLE_EQ(grid->get_visibility_roof_altitude(), -3.0);
    refresh();
    EXPECT_TRUE(grid->stack(4, 3)[4].rendered);
    EXPECT_FALSE(grid->stack(4, 3)[5].rendered);  // every stack stops at level 5
    EXPECT_FALSE(grid->stack(3, 3)[5].rendered);
    EXPECT_EQ(grid->get_highest_visible_floor(3, 3), -1.0);

    // Moving inside the room keeps the roof and rebuilds nothing.
    grid->lists_dirty = false;
    EXPECT_TRUE(grid->update_visibility({3.2, 3.9, -1.05}, nullptr));
    EXPECT_FALSE(grid->lists_dirty);

    // Only the floor below: the roof goes to level 100.
    grid->stack(3, 3).resize(5);
    EXPECT_TRUE(grid->update_visibility({3.5, 3.5, -1.0}, nullptr));
    EXPECT_EQ(grid->roof_level, 100);
    EXPECT_DOUBLE_EQ(grid->get_visibility_roof_altitude(), -50.0);

    // No floor at all in the viewer's stack: the roof turns off and the lists are rebuilt.
    grid->lists_dirty = false;
    EXPECT_FALSE(grid->update_visibility({4.5, 3.5, -1.0}, nullptr));
    EXPECT_FALSE(grid->roof_active);
    EXPECT_TRUE(grid->lists_dirty);
    // Far outside the grid the viewer is held to its edge cells; NaN is no crash.
    EXPECT_FALSE(grid->update_visibility({-1e300, 1e300, std::nan("")}, nullptr));
}

namespace {

// Draws a 20 x 10 grid (two sections across) seen straight from +z, one cell per 6 pixels,
// with lighting off so that pixels show the drawn colour.
class blockgrid_window : public gl_window {
  protected:
    lua_test_state L;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    double open_frustum[6][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1},
                                 {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};

    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
    }

    // Pixel of cell (x, y) as the test's projection puts it.
    static rgba_pixel cell_pixel(int x, int y) { return read_pixel(x * 6 + 3, y * 6 + 3); }

    void draw(blockgrid& grid, const blockgrid_view& v, float r, float g, float b) {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glOrtho(0, gl_window::width / 6.0, 0, gl_window::height / 6.0, -100, 100);
        glMatrixMode(GL_MODELVIEW);
        glDisable(GL_LIGHTING);
        glColor3f(r, g, b);
        grid.render(v);
        glColor3f(1, 1, 1);
        glEnable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        EXPECT_TRUE(gl_state_rests(view));
    }

    blockgrid_view scene() const { return {false, true, false, open_frustum}; }
};

ref<texture> red_texture() {
    ref<texture> t(new texture);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const unsigned char red[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    t->gl_name = int32_t(name);
    return t;
}

const rgba_pixel black{0, 0, 0, 0};
const rgba_pixel white{255, 255, 255, 255};
const rgba_pixel red{255, 0, 0, 255};
const rgba_pixel green{0, 255, 0, 255};

}  // namespace

TEST_F(blockgrid_window, sections_are_culled_and_lists_chosen_by_pass) {
    ref<blockgrid> grid = make_grid(L, "{stone = {}, brick = {}}", 20, 10);
    grid->types[size_t(grid->find_block_type_id("brick"))].texture = red_texture();
    put(*grid, 2, 2, {"stone", "stone"});
    put(*grid, 15, 5, {"brick"});
    put(*grid, 16, 5, {"stone"});

    draw(*grid, scene(), 1, 1, 1);
    EXPECT_EQ(grid->visible_sections.size(), 3u);  // stone in both sections, brick in one
    EXPECT_FALSE(grid->lists_dirty);
    EXPECT_EQ(cell_pixel(2, 2), white);  // no texture: the current colour
    EXPECT_EQ(cell_pixel(15, 5), red);
    EXPECT_EQ(cell_pixel(5, 5), black);

    // Untextured (colour-ID picking, shadows): positions only, in the current colour.
    draw(*grid, {true, true, false, open_frustum}, 0, 1, 0);
    EXPECT_EQ(cell_pixel(15, 5), green);
    EXPECT_EQ(cell_pixel(2, 2), green);

    // A plane that keeps x < 10 culls the eastern sections whole.
    double west_only[6][4] = {{-1, 0, 0, 10}, {0, 0, 0, 1}, {0, 0, 0, 1},
                              {0, 0, 0, 1},   {0, 0, 0, 1}, {0, 0, 0, 1}};
    draw(*grid, {false, true, false, west_only}, 1, 1, 1);
    EXPECT_EQ(cell_pixel(2, 2), white);
    EXPECT_EQ(cell_pixel(15, 5), black);
    EXPECT_EQ(cell_pixel(16, 5), black);
}

TEST_F(blockgrid_window, shadow_pass_draws_stale_lists_and_build_mode_draws_at_once) {
    ref<blockgrid> grid = make_grid(L, "{stone = {}, ghost = {invisible_flag = true}}", 20, 10);
    grid->types[size_t(grid->find_block_type_id("ghost"))].texture = red_texture();
    put(*grid, 2, 2, {"stone"});
    draw(*grid, scene(), 1, 1, 1);

    put(*grid, 4, 4, {"stone"});
    put(*grid, 6, 6, {"ghost"});
    grid->lists_dirty = true;
    draw(*grid, {true, false, false, open_frustum}, 1, 1, 1);  // shadow capture
    EXPECT_EQ(cell_pixel(4, 4), black);
    EXPECT_TRUE(grid->lists_dirty);
    draw(*grid, scene(), 1, 1, 1);
    EXPECT_EQ(cell_pixel(4, 4), white);
    EXPECT_EQ(cell_pixel(6, 6), black);  // invisible outside the build mode

    // Build mode: immediate, textured types only, invisible blocks shown.
    draw(*grid, {false, true, true, open_frustum}, 1, 1, 1);
    EXPECT_EQ(cell_pixel(6, 6), red);
    EXPECT_EQ(cell_pixel(4, 4), black);  // stone has no texture
}

// A section is made only once it holds a block to draw: a grid of many types at a large side
// would otherwise hold one for every type and every 10 x 10 cells.
TEST_F(blockgrid_window, odd_sizes_draw_every_cell_and_air_draws_nothing) {
    ref<blockgrid> grid = make_grid(L, "{stone = {}, air = {}}", 15, 12);
    EXPECT_EQ(grid->types[0].sections.size(), 4u);  // 2 x 2, the last ones cut at the edge
    const auto made = [&](const char* type) {
        const auto& sections = grid->types[size_t(grid->find_block_type_id(type))].sections;
        return std::count_if(sections.begin(), sections.end(),
                             [](const auto& s) { return bool(s); });
    };
    EXPECT_EQ(made("stone") + made("air"), 0);
    put(*grid, 14, 11, {"stone"});
    put(*grid, 0, 0, {"air", "air"});
    draw(*grid, scene(), 1, 1, 1);
    EXPECT_EQ(cell_pixel(14, 11), white);
    EXPECT_EQ(cell_pixel(0, 0), black);
    EXPECT_EQ(grid->visible_sections.size(), 1u);
    EXPECT_EQ(made("stone"), 1);
    EXPECT_EQ(made("air"), 0);
}

// Textured, a grid draws in white so its textures show as they are; it must leave the colour
// and the material it found, since a drawer after it may rely on either. Untextured it draws
// in the caller's colour and changes nothing.
TEST_F(blockgrid_window, drawing_leaves_the_colour_and_material_it_found) {
    ref<blockgrid> grid = make_grid(L, "{stone = {}, brick = {}}", 20, 10);
    grid->types[size_t(grid->find_block_type_id("brick"))].texture = red_texture();
    put(*grid, 2, 2, {"stone"});
    put(*grid, 15, 5, {"brick"});
    using rgba = std::array<GLfloat, 4>;
    const rgba colour{0.25f, 0.5f, 0.75f, 1}, ambient{0.125f, 0.25f, 0.375f, 1},
        diffuse{0.5f, 0.625f, 0.75f, 1};
    const struct {
        const char* what;
        blockgrid_view view;
    } cases[] = {
        {"compiled lists", scene()},
        {"build mode", {false, true, true, open_frustum}},
        {"untextured", {true, true, false, open_frustum}},
    };
    for (const auto& c : cases) {
        grid->lists_dirty = true;  // the lists are compiled inside the drawing too
        glColor4fv(colour.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient.data());
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse.data());
        grid->render(c.view);
        rgba now_colour, now_ambient, now_diffuse;
        glGetFloatv(GL_CURRENT_COLOR, now_colour.data());
        glGetMaterialfv(GL_FRONT, GL_AMBIENT, now_ambient.data());
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, now_diffuse.data());
        EXPECT_EQ(now_colour, colour) << c.what;
        EXPECT_EQ(now_ambient, ambient) << c.what;
        EXPECT_EQ(now_diffuse, diffuse) << c.what;
    }
    const rgba white_colour{1, 1, 1, 1}, gl_ambient{0.2f, 0.2f, 0.2f, 1},
        gl_diffuse{0.8f, 0.8f, 0.8f, 1};
    glColor4fv(white_colour.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, gl_ambient.data());
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, gl_diffuse.data());
    EXPECT_TRUE(gl_state_rests(view));
}

// The sections are sorted out of the stacks in one pass: each block is looked at once however
// many types the grid has, and only the type and section pairs that hold drawn blocks are
// made. A section of more vertices than one drawing batch still draws every block.
TEST_F(blockgrid_window, one_pass_builds_only_the_sections_holding_drawn_blocks) {
    ref<blockgrid> grid = make_grid(
        L, "(function() local t = {} for k = 1, 256 do t['b' .. k] = {} end return t end)()", 20,
        20);
    auto& cycling = grid->stack(0, 0);  // one block of every type, and 44 more
    for (int k = 0; k < 300; ++k) {
        cycling.emplace_back();
        grid->init_block(cycling.back(), k % 256, {0, 0, k});
    }
    // Alone in its cell, a block shows four sides and its bottom: 30 vertices, so the
    // checkered half of the last section holds 75,000, more than one batch.
    constexpr int tall = 50;
    static_assert(50 * tall * 30 > block_draw_batch_vertices);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            if ((x + y) % 2 == 0) grid->stack(x, y).resize(tall);

    draw(*grid, scene(), 1, 1, 1);
    EXPECT_EQ(grid->blocks_scanned, 300u + 50 * tall);
    EXPECT_EQ(grid->visible_sections.size(), 256u + 1);
    size_t made = 0, drawn = 0;
    for (const auto& type : grid->types)
        for (const auto& section : type.sections)
            if (section) ++made, drawn += section->drawn.size();
    EXPECT_EQ(made, 257u);
    EXPECT_EQ(drawn, 300u + 50 * tall);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x)
            EXPECT_EQ(cell_pixel(x, y), (x + y) % 2 == 0 ? white : black) << x << "," << y;

    // Emptied sections are no longer drawn and give their blocks' memory back.
    cycling.clear();
    grid->lists_dirty = true;
    draw(*grid, scene(), 1, 1, 1);
    EXPECT_EQ(grid->blocks_scanned, 50u * tall);
    EXPECT_EQ(grid->visible_sections.size(), 1u);
    EXPECT_EQ(grid->types[1].sections[0]->drawn.capacity(), 0u);
    EXPECT_EQ(cell_pixel(0, 0), black);
    EXPECT_EQ(cell_pixel(10, 10), white);
}
