// Drawing tests in a real OpenGL window: fonts registered from Lua, the text renderable
// inside a button, named colours and the context's desktop pass.
#include <algorithm>
#include <memory>

#include "support/asset_bytes.h"
#include "support/asset_folder.h"
#include "support/golden_picture.h"
#include "nisk/color.h"
#include "nisk/element.h"
#include "nisk/font.h"
#include "nisk/renderable_text.h"
#include "support/gl_window.h"
#include "ui_fixture.h"

namespace {

// One glyph for "A" (65) and one for byte 200: each an 8 x 8 square on the baseline.
const char* const font_table =
    "{texture = '%s', pixelsize = 8, "
    "glyph_65 = {bearing_x = 0, bearing_y = 1, texcoord_x = 0, texcoord_y = 0, size_x = 1, "
    "size_y = 1, advance = 1}, "
    "glyph_200 = {bearing_x = 0, bearing_y = 1, texcoord_x = 0, texcoord_y = 0, size_x = 1, "
    "size_y = 1, advance = 2}, glyph_66 = 'not a table'}";

std::string font_description(const std::string& texture, const std::string& extra = "") {
    char text[512];
    std::snprintf(text, sizeof text, font_table, texture.c_str());
    std::string description = text;
    if (!extra.empty()) description.insert(description.size() - 1, ", " + extra);
    return description;
}

class font_render_test : public gl_window {
  protected:
    void SetUp() override {
        gl_window::SetUp();
        assets = std::make_unique<asset_folder>();
        assets->write_png("white.png", 2, 2, 255, 255, 255, 255);
        assets->write_png("red.png", 2, 2, 255, 0, 0, 255);
        ui = std::make_unique<ui_harness>(width, height);
    }
    void TearDown() override {
        ui.reset();
        nisk::clear_fonts();
        nisk::registered_colors.clear();
        assets.reset();
        gl_window::TearDown();
    }
    void register_font(const std::string& name, const std::string& description) {
        ui->run("ui.register_font('" + name + "', " + description + ")");
    }
    // Font "f": glyphs A and B cut from parts of a 4 x 4 texture whose every texel differs,
    // at fractional bearings and sizes, and a blank that only advances.
    void register_texel_font() {
        std::vector<uint8_t> texels;
        for (int i = 0; i < 16; ++i)
            texels.insert(texels.end(),
                          {static_cast<uint8_t>(16 * i), static_cast<uint8_t>(255 - 12 * i),
                           static_cast<uint8_t>(90 + 9 * i), static_cast<uint8_t>(60 + 12 * i)});
        assets->write("texels.png", asset_bytes::png(4, 4, 6, texels));
        register_font(
            "f",
            "{texture = 'texels.png', pixelsize = 10, "
            "glyph_65 = {bearing_x = 0.25, bearing_y = 1.5, texcoord_x = 0, texcoord_y = 0, "
            "size_x = 0.75, size_y = 1, advance = 1.25}, "
            "glyph_66 = {bearing_x = -0.5, bearing_y = 0.75, texcoord_x = 0.5, texcoord_y = "
            "0.25, size_x = 0.5, size_y = 0.75, advance = 0.5}, "
            "glyph_32 = {advance = 0.75}}");
    }
    // The pixel at desktop (x, y): the desktop's y grows downward from the top row.
    static rgba_pixel at(int x, int y) { return read_pixel(x, height - 1 - y); }

    std::unique_ptr<asset_folder> assets;
    std::unique_ptr<ui_harness> ui;
};

const rgba_pixel black{0, 0, 0, 255};
const rgba_pixel white{255, 255, 255, 255};

TEST_F(font_render_test, registered_font_measures_and_draws_a_string) {
    register_font("f", font_description("white.png"));
    nisk::font* f = nisk::get_font("f");
    ASSERT_NE(f, nullptr);
    const vecco<double, 3> unit(1, 1, 0);
    EXPECT_EQ(f->get_length(unit, "AAA"), 24);
    EXPECT_EQ(f->get_length(unit, "AB"), 8);  // B's entry is no table: no glyph
    EXPECT_EQ(f->get_length(vecco<double, 3>(2, 1, 0), std::string(1, char(200))), 32);
    EXPECT_EQ(f->get_length(unit, ""), 0);
    clear(0, 0, 0, 1);
    set_pixel_projection();
    glColor4f(1, 1, 1, 1);
    // With y upward here, the glyphs reach from y = 12 down to the baseline at y = 20.
    f->render_string(vecco<double, 3>(10, 20, 0), unit, "A" + std::string(1, char(200)) + "A",
                     false);
    EXPECT_EQ(read_pixel(14, 16), white);
    EXPECT_EQ(read_pixel(22, 16), white);  // byte 200 starts at 18
    EXPECT_EQ(read_pixel(28, 16), black);  // its advance is 16: the next A starts at 34
    EXPECT_EQ(read_pixel(38, 16), white);
    EXPECT_EQ(read_pixel(46, 16), black);
    EXPECT_EQ(read_pixel(14, 24), black);
    EXPECT_FALSE(gl_bool(GL_TEXTURE_2D));
    EXPECT_EQ(nisk::get_font("unknown"), nullptr);
}

// The left x of the glyph's edge at the baseline (vertex 1, y 20) and of its top edge
// (vertex 4, y 12), and its width, from OpenGL's feedback mode (which may split the quad).
struct glyph_edges {
    float baseline_left = 1e9f, top_left = 1e9f, baseline_right = -1e9f;
};

glyph_edges feedback_glyph(const nisk::font& f, bool italic) {
    std::vector<GLfloat> buffer(64, 0);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    f.render_char(vecco<double, 3>(10, 20, 0), vecco<double, 3>(1, 1, 0), 65, italic);
    const GLint values = glRenderMode(GL_RENDER);
    glyph_edges edges;
    for (GLint k = 0; k + 1 < values && buffer[k] == GL_POLYGON_TOKEN;) {
        const int n = static_cast<int>(buffer[k + 1]);
        for (int v = 0; v < n; ++v) {
            const float x = buffer[k + 2 + 2 * v], y = buffer[k + 3 + 2 * v];
            if (y == 20) edges.baseline_left = std::min(edges.baseline_left, x);
            if (y == 20) edges.baseline_right = std::max(edges.baseline_right, x);
            if (y == 12) edges.top_left = std::min(edges.top_left, x);
        }
        k += 2 + 2 * n;
    }
    return edges;
}

TEST_F(font_render_test, italic_leans_the_glyph_right) {
    register_font("f", font_description("white.png"));
    set_pixel_projection();
    glDisable(GL_CULL_FACE);
    const glyph_edges upright = feedback_glyph(*nisk::get_font("f"), false);
    const glyph_edges italic = feedback_glyph(*nisk::get_font("f"), true);
    EXPECT_FLOAT_EQ(upright.baseline_left, 10);
    EXPECT_FLOAT_EQ(upright.top_left, 10);
    EXPECT_FLOAT_EQ(upright.baseline_right, 18);
    // Each edge moves an eighth of the height: vertex 1 lies a quarter left of vertex 4.
    EXPECT_FLOAT_EQ(italic.baseline_left, 9);
    EXPECT_FLOAT_EQ(italic.top_left, 11);
}

// A string and an italic glyph pixel for pixel: glyphs cut from parts of a texture whose
// every texel differs, at a fractional pen, scale and bearing, blended in a colour; so every
// corner's place and texture coordinate shows.
TEST_F(font_render_test, text_pictures_are_kept) {
    register_texel_font();
    nisk::font* f = nisk::get_font("f");
    ASSERT_NE(f, nullptr);
    clear(0.1f, 0.2f, 0.3f, 1);
    set_pixel_projection();
    glEnable(GL_BLEND);
    glColor4f(1, 0.75f, 0.5f, 0.875f);
    f->render_string(vecco<double, 3>(3.5, 40.25, 0), vecco<double, 3>(1.75, 1.25, 0), "AB ABBA?A",
                     false);
    f->render_char(vecco<double, 3>(20.5, 90.75, 0), vecco<double, 3>(4, 3.5, 0), 'A', true);
    glColor4f(1, 1, 1, 1);
    glDisable(GL_BLEND);
    EXPECT_TRUE(
        matches_golden_picture("font_text", width, height, read_pixels(0, 0, width, height)));
    for (GLenum left_as_found : {GL_TEXTURE_2D, GL_VERTEX_ARRAY, GL_TEXTURE_COORD_ARRAY})
        EXPECT_FALSE(gl_bool(left_as_found)) << left_as_found;
}

// A string longer than one draw call takes draws it glyph for glyph as the glyphs drawn one
// at a time would, and leaves its last corner's texture coordinate current (B's top left).
TEST_F(font_render_test, long_strings_draw_like_their_glyphs_one_by_one) {
    register_texel_font();
    const nisk::font& f = *nisk::get_font("f");
    const vecco<double, 3> scale(0.09, 0.5, 0), start(0.25, 64.5, 0);
    std::string text;
    for (int i = 0; i < 152; ++i) text += "AAB?"[i % 4];
    set_pixel_projection();
    clear(0, 0, 0, 1);
    f.render_string(start, scale, text, false);
    const std::vector<rgba_pixel> whole = read_pixels(0, 0, width, height);
    GLfloat uv[4] = {};
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, uv);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.25f);
    clear(0, 0, 0, 1);
    vecco<double, 3> pen = start;
    for (unsigned char byte : text) {
        f.render_char(pen, scale, byte, false);
        pen[0] += scale[0] * f.get_advance(byte);
    }
    EXPECT_EQ(read_pixels(0, 0, width, height), whole);
    EXPECT_EQ(pen[0], start[0] + f.get_length(scale, text));
}

TEST_F(font_render_test, fonts_that_cannot_draw_draw_nothing) {
    ui->take_log();
    register_font("missing", font_description("missing.png"));
    register_font("flat", font_description("white.png", "pixelsize = 0"));
    bool reported = false;
    for (const std::string& line : ui->take_log())
        if (line == "* font init fatal: couldn't load texture ``missing.png''") reported = true;
    EXPECT_TRUE(reported);
    clear(0, 0, 0, 1);
    set_pixel_projection();
    for (const char* name : {"missing", "flat"}) {
        nisk::font* f = nisk::get_font(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_FALSE(f->drawable()) << name;
        EXPECT_EQ(f->get_length(vecco<double, 3>(1, 1, 0), "AAA"), 0) << name;
        f->render_string(vecco<double, 3>(10, 20, 0), vecco<double, 3>(1, 1, 0), "AAA", false);
        f->render_char(vecco<double, 3>(10, 20, 0), vecco<double, 3>(1, 1, 0), 65, false);
    }
    EXPECT_EQ(read_pixel(14, 16), black);
}

TEST_F(font_render_test, hex_colour_reaches_a_text_renderable_in_a_button) {
    register_font("f", font_description("white.png"));
    ui->run(
        "test_dt.add_element('label', 64, 32, {type = 'button', up_renderable = {type = "
        "'text', font = 'f', text = 'AAA', color = '00ff00', align = 'right', scale_x = 1, "
        "scale_y = 1}})");
    ui->update();
    clear(0, 0, 0, 1);
    ui->ctx->render();
    // Right-aligned: the three glyphs end on the right edge (40 to 64), on the bottom edge.
    EXPECT_EQ(at(44, 28), (rgba_pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(60, 28), (rgba_pixel{0, 255, 0, 255}));
    EXPECT_EQ(at(36, 28), black);
    EXPECT_EQ(at(44, 20), black);
    EXPECT_FALSE(gl_bool(GL_BLEND));
    EXPECT_TRUE(gl_bool(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

TEST_F(font_render_test, text_shadow_is_black_one_unit_down_right_and_follows_alpha) {
    register_font("f", font_description("white.png"));
    nisk::element owner;
    owner.size = v3(64, 32, 0);
    ui->lua.push(
        "{type = 'text', font = 'f', text = 'A', color = 'FF000040', shadow_flag = true, "
        "scale_x = 1, scale_y = 1}");
    const ref<nisk::renderable> r = nisk::generate_renderable(&owner, ui->lua);
    lua_pop(ui->lua.get(), 1);
    auto& text = dynamic_cast<nisk::renderable_text&>(*r);
    text.update(0);
    // The colour keeps its full alpha from the update; only the shadow sees the new one.
    text.control({{"alpha", "0.5"}});
    clear(1, 1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    r->render();
    // The glyph covers (0, 24)..(8, 32) on the bottom edge, its shadow (1, 25)..(9, 33).
    const auto half_black = [](rgba_pixel p) {
        return p.r == p.g && p.g == p.b && p.r >= 125 && p.r <= 130;
    };
    EXPECT_EQ(at(4, 28), (rgba_pixel{255, 0, 0, 255}));
    EXPECT_TRUE(half_black(at(8, 28)));
    EXPECT_TRUE(half_black(at(4, 32)));
    EXPECT_EQ(at(0, 33), white);
    EXPECT_EQ(at(12, 28), white);
    EXPECT_FALSE(gl_bool(GL_BLEND));
}

TEST_F(font_render_test, text_keeps_its_font_when_the_name_is_registered_again) {
    register_font("f", font_description("white.png"));
    ui->run(
        "test_dt.add_element('label', 64, 32, {type = 'button', up_renderable = {type = "
        "'text', font = 'f', text = 'A', scale_x = 1, scale_y = 1}})");
    ui->update();
    register_font("f", font_description("red.png"));
    clear(0, 0, 0, 1);
    ui->ctx->render();
    EXPECT_EQ(at(4, 28), white);
    nisk::clear_fonts();
    ui->ctx->render();
    EXPECT_EQ(at(4, 28), white);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
}

TEST(ui_color, registry_keeps_the_last_colour_and_answers_white_for_unknown_names) {
    nisk::register_color("red", vecco<float, 4>(1, 0, 0, 1));
    nisk::register_color("red", vecco<float, 4>(0.5f, 0, 0, 1));
    nisk::register_color("Red", vecco<float, 4>(0, 0, 1, 2));
    EXPECT_EQ(nisk::get_color("red"), (vecco<float, 4>(0.5f, 0, 0, 1)));
    EXPECT_EQ(nisk::get_color("Red")[3], 2.0f);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nisk::get_color("blue"), (vecco<float, 4>(1, 1, 1, 1)));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! nisk get color warning: couldn't find color ``blue'' in registered colors map, "
              "returning white\n");
    EXPECT_EQ(nisk::registered_colors.count("blue"), 0u);
    nisk::registered_colors.clear();
}

}  // namespace
