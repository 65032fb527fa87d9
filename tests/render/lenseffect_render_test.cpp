// Lens effects drawn in a real window: the tint's dimming, the shut eyelids, the wavy veil
// and distortion, the rain; the resting OpenGL state after every draw.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/lenseffect.h"
#include "render/lenseffect_wavy.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"

namespace {

class lenseffect_render : public gl_window {
  protected:
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    lens_view lens{gl_window::width, gl_window::height, true};
    lua_test_state L;
    process_values values;

    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        values.set(screen, screen_geometry{});
        screen.view_w = width;
        screen.view_h = height;
    }
    ref<lenseffect> make(const std::string& table) {
        L.push(table);
        ref<lenseffect> e = generate_lenseffect(L);
        lua_pop(L, 1);
        return e;
    }
    void draw(lenseffect& e) {
        e.render(lens);
        EXPECT_TRUE(gl_state_rests(view));
    }
    void clear_to(float r, float g, float b) {
        clear(r, g, b, 1);
        glClearColor(0, 0, 0, 0);
    }
};

}  // namespace

TEST_F(lenseffect_render, each_kind_draws_its_pixel_over_a_known_view) {
    struct row {
        const char* table;
        bool shadows;
        float grey;  // of the view before the effect
        rgba_pixel expected;
    };
    const row rows[] = {
        // The tint multiplies: white becomes about half.
        {"{type = 'alphatint', tint = '808080'}", true, 1, {128, 128, 128, 255}},
        // Mask at half opacity over black, flash added over it.
        {"{type = 'alphatint', mask = 'ff000080'}", true, 0, {128, 0, 0, 255}},
        {"{type = 'alphatint', flash = '004000'}", true, 0.5f, {128, 192, 128, 255}},
        // Shut eyelids: black.
        {"{type = 'blink', init_level = 1.5}", true, 1, {0, 0, 0, 255}},
        // Open eyelids leave the view.
        {"{type = 'blink'}", true, 1, {255, 255, 255, 255}},
        // Without screen copies the wavy lays its veil: 0.35 x colour + view x view.
        {"{type = 'wavy'}", false, 0.5f, {122, 122, 149, 255}},
        // The distortion redraws a uniform view over itself: unchanged.
        {"{type = 'wavy'}", true, 0.5f, {128, 128, 128, 255}},
    };
    for (const row& r : rows) {
        ref<lenseffect> e = make(r.table);
        ASSERT_TRUE(e) << r.table;
        e->update(0);
        lens.shadows = r.shadows;
        clear_to(r.grey, r.grey, r.grey);
        draw(*e);
        const rgba_pixel p = read_pixel(64, 64);
        EXPECT_NEAR(p.r, r.expected.r, 2) << r.table;
        EXPECT_NEAR(p.g, r.expected.g, 2) << r.table;
        EXPECT_NEAR(p.b, r.expected.b, 2) << r.table;
    }
}

TEST_F(lenseffect_render, wavy_copies_the_view_of_a_letterboxed_window_and_not_its_bars) {
    // The square window letterboxed to 4:3: a 128x96 view between bars 16 rows high.
    screen = screen_geometry::of_window(width, height);
    ASSERT_EQ(screen.offset_y, 16);
    const gl_view letterboxed{screen.offset_x, screen.offset_y, screen.view_w, screen.view_h};
    ref<lenseffect> e = make("{type = 'wavy'}");
    e->update(0);
    clear_to(0, 0, 0);  // the bars
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 16, 128, 48);  // the view's lower half
    clear_to(1, 1, 1);
    glScissor(0, 64, 128, 48);  // its upper half
    clear_to(128 / 255.0f, 128 / 255.0f, 128 / 255.0f);
    glDisable(GL_SCISSOR_TEST);
    apply_resting_gl_state(letterboxed.x, letterboxed.y, letterboxed.w, letterboxed.h);
    e->render(lens_view{screen.view_w, screen.view_h, true});
    EXPECT_TRUE(gl_state_rests(letterboxed));

    // The 128x128 copy holds the view's 96 rows centred, from its row 16 up.
    const screentexture& copy = *static_cast<lenseffect_wavy&>(*e).capture;
    ASSERT_EQ(copy.tex_h, 128);
    std::vector<std::uint8_t> lum(128 * 128);
    glBindTexture(GL_TEXTURE_2D, copy.tex->gl_name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE, GL_UNSIGNED_BYTE, lum.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    struct row_case {
        int row, lum;
    };
    for (row_case c : {row_case{16, 255},    // the view's bottom row, not the bottom bar
                       row_case{63, 255},    // the last white row
                       row_case{64, 128},    // the first grey row
                       row_case{111, 128}})  // the view's top row, not the top bar
        EXPECT_NEAR(lum[c.row * 128 + 64], c.lum, 2) << c.row;
}

TEST_F(lenseffect_render, shut_blink_is_black_to_every_edge) {
    ref<lenseffect> e = make("{type = 'blink', init_black_counter = 2}");
    e->update(1.5);
    clear_to(1, 1, 1);
    draw(*e);
    for (int y : {0, 40, 64, 90, 127}) {
        const rgba_pixel p = read_pixel(64, y);
        EXPECT_EQ(p.r + p.g + p.b, 0) << y;
    }
}

TEST_F(lenseffect_render,
       rain_streaks_lighten_some_pixels_and_splashes_without_pictures_are_left_out) {
    ref<lenseffect> e = make("{type = 'rainy', num_drops = 300}");
    e->update(0);
    clear_to(0, 0, 0);
    draw(*e);
    int lit = 0;
    for (const rgba_pixel& p : read_pixels(0, 0, width, height)) lit += p.r > 0;
    EXPECT_GT(lit, 100);
    EXPECT_LT(lit, width * height);
}

TEST_F(lenseffect_render, a_view_of_no_size_draws_nothing) {
    for (const char* table :
         {"{type = 'alphatint', tint = '000000'}", "{type = 'blink', init_level = 1.5}",
          "{type = 'wavy'}", "{type = 'rainy', num_drops = 300}"}) {
        ref<lenseffect> e = make(table);
        e->update(0.1);
        clear_to(1, 1, 1);
        for (auto [w, h] : {std::pair{0, 0}, {0, 128}, {128, 0}}) {
            lens = lens_view{w, h, true};
            draw(*e);
        }
        EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{255, 255, 255, 255})) << table;
    }
}
