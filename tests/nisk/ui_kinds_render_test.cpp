// The UI kinds drawn for real in an OpenGL window: the box's corner colours, the automap's
// texture, the sprite view's fit and orientation, and one screen of every kind drawn by its
// context with the mouse moved over a button.
#include <algorithm>
#include <cmath>
#include <memory>

#include "support/asset_folder.h"
#include "nisk/color.h"
#include "nisk/element_textbox.h"
#include "nisk/font.h"
#include "nisk/renderable_automap.h"
#include "nisk/renderable_grid.h"
#include "nisk/renderable_sprite.h"
#include "support/gl_window.h"
#include "ui_fixture.h"

namespace {

class ui_kinds_render_test : public gl_window {
  protected:
    void SetUp() override {
        gl_window::SetUp();
        assets = std::make_unique<asset_folder>();
        assets->write_png("white.png", 2, 2, 255, 255, 255, 255);
        assets->write_png("icon.png", 16, 8, 0, 255, 255, 255);
        ui = std::make_unique<ui_harness>(width, height);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override {
        ui.reset();
        nisk::clear_fonts();
        nisk::registered_colors.clear();
        assets.reset();
        glBlendFunc(GL_ONE, GL_ZERO);
        gl_window::TearDown();
    }
    // The pixel at desktop (x, y): the desktop's y grows downward from the top row.
    static rgba_pixel at(int x, int y) { return read_pixel(x, height - 1 - y); }
    static bool near(rgba_pixel p, rgba_pixel q) {
        return std::abs(p.r - q.r) <= 16 && std::abs(p.g - q.g) <= 16 && std::abs(p.b - q.b) <= 16;
    }
    ref<nisk::renderable> build(nisk::element* owner, const std::string& description) {
        ui->lua.push(description);
        ref<nisk::renderable> made = nisk::generate_renderable(owner, ui->lua);
        lua_pop(ui->lua.get(), 1);
        return made;
    }
    static void desktop_projection() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    std::unique_ptr<asset_folder> assets;
    std::unique_ptr<ui_harness> ui;
};

const rgba_pixel black{0, 0, 0, 255};

TEST_F(ui_kinds_render_test, box_corners_take_their_colours) {
    nisk::element owner;
    owner.size = v3(64, 64, 0);
    owner.pos = v3(10, 10, 0);
    auto box = build(&owner, "{type = 'box', color = 'ff000080', corner_color2 = '0000ff'}");
    ui->take_log();
    clear(0, 0, 0, 1);
    desktop_projection();
    box->render();
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    EXPECT_TRUE(near(at(10, 10), {128, 0, 0, 255})) << ::testing::PrintToString(at(10, 10));
    EXPECT_TRUE(near(at(73, 10), {128, 0, 0, 255})) << ::testing::PrintToString(at(73, 10));
    EXPECT_TRUE(near(at(10, 73), {128, 0, 0, 255})) << ::testing::PrintToString(at(10, 73));
    EXPECT_TRUE(near(at(73, 73), {0, 0, 255, 255})) << ::testing::PrintToString(at(73, 73));
    EXPECT_EQ(at(5, 5), black);
    EXPECT_FALSE(gl_bool(GL_BLEND));
}

// A box spans from its owner's position (x, y) to (x + w, y + h) whatever the size: a zero
// size covers nothing, a negative one spans left or up, with the corners where the quad puts
// them, though the frame culls the back faces that a flipped quad shows; nothing is reported.
TEST_F(ui_kinds_render_test, boxes_of_zero_or_negative_size_are_drawn_as_their_quad) {
    const rgba_pixel red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255},
        white{255, 255, 255, 255};
    const struct {
        double x, y, w, h;
        // desktop pixels and the corner colour each shows: corner 0 at (x, y), 1 at (x + w, y),
        // 2 at (x + w, y + h), 3 at (x, y + h)
        std::vector<std::pair<std::pair<int, int>, rgba_pixel>> shown;
        std::vector<std::pair<int, int>> dark;
    } cases[] = {
        {20, 20, 0, 0, {}, {{19, 19}, {20, 20}, {19, 20}, {20, 19}}},
        // a size of no number spans nowhere, and nothing is drawn
        {20, 20, std::nan(""), 10, {}, {{20, 20}, {20, 25}, {60, 25}}},
        {20, 20, 40, INFINITY, {}, {{20, 20}, {40, 25}, {40, 100}}},
        {110,
         10,
         -100,
         50,
         {{{109, 10}, red}, {{10, 10}, green}, {{10, 59}, blue}, {{109, 59}, white}},
         {{110, 30}, {9, 30}, {60, 9}, {60, 60}}},
        {10,
         120,
         100,
         -50,
         {{{10, 119}, red}, {{109, 119}, green}, {{109, 70}, blue}, {{10, 70}, white}},
         {{9, 95}, {110, 95}, {60, 69}, {60, 120}}},
    };
    nisk::element owner;
    auto box = build(&owner,
                     "{type = 'box', color = 'ffffff', corner_color0 = 'ff0000', "
                     "corner_color1 = '00ff00', corner_color2 = '0000ff'}");
    ASSERT_TRUE(box);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::vector<double>{c.w, c.h}));
        owner.pos = v3(c.x, c.y, 0);
        owner.size = v3(c.w, c.h, 0);
        ui->take_log();
        clear(0, 0, 0, 1);
        desktop_projection();
        // As the game's frame leaves it for the UI.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        box->render();
        EXPECT_TRUE(gl_bool(GL_CULL_FACE));
        glDisable(GL_CULL_FACE);
        EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
        for (const auto& [xy, colour] : c.shown)
            EXPECT_TRUE(near(at(xy.first, xy.second), colour))
                << xy.first << "," << xy.second << ": "
                << ::testing::PrintToString(at(xy.first, xy.second));
        for (const auto& [x, y] : c.dark) EXPECT_EQ(at(x, y), black) << x << "," << y;
        EXPECT_FALSE(gl_bool(GL_BLEND));
    }
}

TEST_F(ui_kinds_render_test, automap_texture_sizes_and_texel_bytes) {
    const struct {
        double w, h;
        int tex_size;
        double u, v;
    } sizes[] = {
        {5, 3, 8, 3.0 / 8, 1.0 / 8},         // the smallest power of two holding both sides
        {16, 16, 16, 14.0 / 16, 14.0 / 16},  // exactly a power of two
        {17, 2, 32, 15.0 / 32, 0},           // one above
    };
    for (const auto& s : sizes) {
        auto made = build(nullptr, "{type = 'automap', rep_size_x = " + std::to_string(s.w) +
                                       ", rep_size_y = " + std::to_string(s.h) + "}");
        auto& map = dynamic_cast<nisk::renderable_automap&>(*made);
        EXPECT_EQ(map.tex_size, s.tex_size) << s.w;
        EXPECT_DOUBLE_EQ(map.tex_extent[0], s.u) << s.w;
        EXPECT_DOUBLE_EQ(map.tex_extent[1], s.v) << s.w;
    }
    // A 3 x 3 map whose cleaned text is "X" walls in the middle row: the top row stays as
    // given (border), so it shows the three classes.
    auto made = build(nullptr,
                      "{type = 'automap', rep_size_x = 3, rep_size_y = 3, "
                      "rep = '.X?XXX...'}");
    auto& map = dynamic_cast<nisk::renderable_automap&>(*made);
    ASSERT_EQ(map.tex_size, 4);
    std::vector<unsigned char> texels(4 * 4 * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(map.rep_texture->gl_name));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    const auto texel = [&](int c, int r) {
        const unsigned char* t = &texels[static_cast<std::size_t>(c + r * 4) * 4];
        return std::vector<int>{t[0], t[1], t[2], t[3]};
    };
    EXPECT_EQ(texel(0, 0), (std::vector<int>{97, 108, 181, 178}));   // open
    EXPECT_EQ(texel(1, 0), (std::vector<int>{199, 207, 255, 178}));  // wall
    EXPECT_EQ(texel(2, 0), (std::vector<int>{122, 124, 140, 110}));  // unknown
    EXPECT_EQ(texel(3, 3), (std::vector<int>{0, 0, 0, 0}));          // outside the map
    EXPECT_EQ(map.texel_bytes(), texels);
    // A new text through the control; an empty one changes nothing.
    map.control({{"set_automap_rep", "........."}});
    EXPECT_EQ(map.rep, ".........");
    map.control({{"set_automap_rep", ""}});
    map.control({{"other", "X"}});
    EXPECT_EQ(map.rep, ".........");
    // A short text reads its missing cells as unknown.
    map.control({{"set_automap_rep", "X"}});
    EXPECT_EQ(map.rep, "X   X    ");  // then grown like any other text
}

TEST_F(ui_kinds_render_test, automap_sizes_beyond_the_limit_or_none_are_refused) {
    const int limit =
        std::min<int>(gl_int(GL_MAX_TEXTURE_SIZE), nisk::renderable_automap::max_side);
    const std::string lines[] = {
        "* renderable automap lua init fatal: map size (" + std::to_string(limit + 1) +
            ",1) is zero or below or beyond the texture limit " + std::to_string(limit),
        "* renderable automap lua init fatal: map size (0,0) is zero or below or beyond the "
        "texture limit " +
            std::to_string(limit),
    };
    ui->take_log();
    auto big = build(nullptr, "{type = 'automap', rep_size_x = " + std::to_string(limit + 1) +
                                  ", rep_size_y = 1}");
    auto none = build(nullptr, "{type = 'automap'}");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>(std::begin(lines), std::end(lines)));
    big->control({{"set_automap_rep", "X"}});
    big->render();
    none->render();
    EXPECT_FALSE(dynamic_cast<nisk::renderable_automap&>(*big).rep_texture);
}

// A grid takes any sizes without a report: no columns or rows draw nothing, cells of size
// zero are drawn on top of each other and a negative size lays them out leftward.
TEST_F(ui_kinds_render_test, grids_of_sizes_zero_or_below_build_and_draw_their_cells) {
    const std::string white_map =
        "{type = 'automap', rep_size_x = 4, rep_size_y = 4, unknown_color = 'ffffffff'}";
    const struct {
        std::string sizes;
        size_t cells;
        std::vector<std::pair<int, int>> white, dark;
    } cases[] = {
        {"grid_size_x = 0, grid_size_y = 0", 0, {}, {{21, 21}}},
        {"grid_size_x = 2, cell_size_x = 0, cell_size_y = 0, renderables = {" + white_map + ", " +
             white_map + "}",
         2,
         {{21, 21}, {23, 23}},
         {{25, 21}, {53, 21}}},
        {"grid_size_x = 2, cell_size_x = -8, cell_size_y = -0.5, renderables = {" + white_map +
             ", " + white_map + "}",
         2,
         {{21, 21}, {13, 21}},
         {{29, 21}, {17, 21}}},
    };
    nisk::element owner;
    owner.pos = v3(20, 20, 0);
    owner.size = v3(1, 1, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        ui->take_log();
        auto grid = build(&owner, "{type = 'grid', " + c.sizes + "}");
        ASSERT_TRUE(grid);
        EXPECT_EQ(dynamic_cast<nisk::renderable_grid&>(*grid).cells.size(), c.cells);
        clear(0, 0, 0, 1);
        desktop_projection();
        grid->update(0.1);
        grid->render();
        EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
        for (const auto& [x, y] : c.white)
            EXPECT_EQ(at(x, y), (rgba_pixel{255, 255, 255, 255})) << x << "," << y;
        for (const auto& [x, y] : c.dark) EXPECT_EQ(at(x, y), black) << x << "," << y;
    }
}

TEST_F(ui_kinds_render_test, sprite_view_fits_the_smaller_side_in_each_orientation) {
    // The fitting length for a box of extent (2, 1, 4), by view type.
    const struct {
        int view;
        double m;
    } fits[] = {
        {0, 4}, {1, 4}, {2, 2}, {3, std::sqrt(21.0)}, {4, 4}, {5, std::sqrt(21.0)},
        {7, 1},  // other views: unrotated and unscaled
    };
    for (const auto& f : fits) {
        glPushMatrix();
        EXPECT_DOUBLE_EQ(nisk::renderable_sprite::orient(f.view, v3(2, 1, 4)), f.m) << f.view;
        glPopMatrix();
    }
    // View 0 turns the model's z down the desktop, so heights (toward -z) point up.
    glPushMatrix();
    glLoadIdentity();
    nisk::renderable_sprite::orient(0, v3(1, 1, 1));
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    glPopMatrix();
    const double z_axis[3] = {m[8], m[9], m[10]};
    EXPECT_NEAR(z_axis[0], 0, 1e-9);
    EXPECT_NEAR(z_axis[1], 1, 1e-9);

    // A raw red cube of radius 1 on a 120 x 80 owner: fitted into the centred 80 square.
    nisk::element owner;
    owner.size = v3(120, 80, 0);
    owner.pos = v3(0, 0, 0);
    auto made = build(&owner,
                      "{type = 'sprite', raw_flag = true, view_type = 4.7, "
                      "raw_renderable = {type = 'cube', color = 'ff0000ff'}}");
    auto& sprite = dynamic_cast<nisk::renderable_sprite&>(*made);
    EXPECT_EQ(sprite.view_type, 4);
    clear(0, 0, 0, 1);
    desktop_projection();
    glClear(GL_DEPTH_BUFFER_BIT);
    made->render();
    EXPECT_EQ(at(60, 40).r, 255);
    EXPECT_EQ(at(22, 40).r, 255);
    EXPECT_EQ(at(97, 77).r, 255);
    EXPECT_EQ(at(17, 40), black);
    EXPECT_EQ(at(103, 40), black);
    EXPECT_FALSE(gl_bool(GL_DEPTH_TEST));
    EXPECT_FALSE(gl_bool(GL_LIGHTING));
}

TEST_F(ui_kinds_render_test, sprite_mode_without_an_area_is_reported) {
    ui->take_log();
    nisk::element owner;
    auto made = build(&owner, "{type = 'sprite', area_name = 'nowhere', sprite_name = 'p'}");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{
                                  "* nisk renderable sprite lua init fatal: couldn't find area "
                                  "``nowhere''"});
    made->render();
}

TEST_F(ui_kinds_render_test, screen_of_every_kind_with_the_mouse_over_a_button) {
    ui->run(
        "ui.register_font('f', {texture = 'white.png', pixelsize = 8, glyph_65 = "
        "{bearing_y = 1, size_x = 1, size_y = 1, advance = 1}})");
    ui->run("ui.register_color('gold', 1, 0.8, 0, 1)");
    ui->run(R"(
        test_dt.add_element('text', 64, 16, {type = 'textbox', font = 'f', line_height = 10,
            text_scale_x = 1, text_scale_y = 1, default_delay = 0, init_parse = 'A <c gold>AA'})
        test_dt.hang_desktop(ui.a_ul, ui.f_none, 'text')
        test_dt.add_element('entry', 64, 10, {type = 'entrybox', font = 'f', text = 'AA',
            text_scale_x = 1, text_scale_y = 1})
        test_dt.hang('entry', ui.a_bl, ui.f_y, 'text')
        test_dt.add_element('icon', 16, 8, {type = 'icon', auto_size = true,
            renderable = {type = 'icon', icon_texture = 'icon.png'}})
        test_dt.hang_desktop(ui.a_ur, ui.f_none, 'icon')
        test_dt.add_element('box', 40, 40, {type = 'icon', renderable = {type = 'box',
            color = '00ff00', corner_color0 = 'ff0000', corner_color2 = '0000ff'}})
        test_dt.hang_desktop(ui.a_bl, ui.f_none, 'box')
        test_dt.add_element('grid', 1, 1, {type = 'icon', renderable = {type = 'grid',
            grid_size_x = 2, cell_size_x = 4, cell_size_y = 4, renderables = {
            {type = 'automap', rep_size_x = 4, rep_size_y = 4, rep = 'XXXXX..XX..XXXXX'},
            {type = 'automap', rep_size_x = 4, rep_size_y = 4}}}})
        test_dt.hang_desktop(ui.a_c, ui.f_none, 'grid')
        test_dt.add_element('map', 32, 32, {type = 'icon', renderable = {type = 'automap',
            rep_size_x = 32, rep_size_y = 32, unknown_color = 'ffffffff'}})
        test_dt.hang_desktop(ui.a_r, ui.f_none, 'map')
        test_dt.add_element('button', 30, 20, {type = 'button',
            up_renderable = {type = 'box', color = '800000'},
            over_renderable = {type = 'box', color = '008000'},
            down_renderable = {type = 'box', color = '000080'}})
        test_dt.hang_desktop(ui.a_br, ui.f_none, 'button')
    )");
    ui->update();
    ui->ctx->update(0.1);
    ui->ctx->update(0.1);
    // Bottom-left 40 x 40 box: red top-left, green top-right and bottom-left, blue bottom-right.
    const int bottom = height - 1;
    const auto draw = [&] {
        clear(0, 0, 0, 1);
        ui->ctx->render();
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_LIGHTING);
    };
    draw();
    EXPECT_TRUE(near(at(0, bottom - 39), {255, 0, 0, 255}))
        << ::testing::PrintToString(at(0, bottom - 39));
    EXPECT_TRUE(near(at(39, bottom - 39), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(0, bottom), {0, 255, 0, 255}));
    EXPECT_TRUE(near(at(39, bottom), {0, 0, 255, 255})) << ::testing::PrintToString(at(39, bottom));
    // The map on the right edge is white (all unknown at full opacity).
    EXPECT_EQ(at(width - 16, height / 2), (rgba_pixel{255, 255, 255, 255}));
    // The icon in the top-right corner, at its image's size.
    EXPECT_EQ(ui->find("icon")->size, v3(16, 8, 0));
    EXPECT_EQ(at(width - 8, 4), (rgba_pixel{0, 255, 255, 255}));
    // The text box shows its first glyph at the line's baseline.
    EXPECT_EQ(at(4, 8), (rgba_pixel{204, 204, 204, 255}));
    // Up picture, then the over picture under the moved mouse.
    EXPECT_EQ(at(width - 15, bottom - 10), (rgba_pixel{128, 0, 0, 255}));
    ui->move(width - 15, height - 10);
    ui->update();
    draw();
    EXPECT_EQ(at(width - 15, bottom - 10), (rgba_pixel{0, 128, 0, 255}));
}

}  // namespace
