// Transitions drawn in a real window: the warp's veil at full progress, the rip's stencil
// in its first and last frames and the pass-6 sky painting where it wrote 0; the resting
// OpenGL state after every draw.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <string>

#include "render/renderpass.h"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "render/sky.h"
#include "render/trans_rip.h"
#include "render/trans_warp.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "support/sky_pictures.h"

namespace {

class trans_render : public gl_window {
  protected:
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    lua_test_state L;
    rstate rs;

    void SetUp() override {
        gl_window::SetUp();
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        rs.viewport[2] = view.w;
        rs.viewport[3] = view.h;
    }
    ref<trans> make(const std::string& table) {
        L.push(table);
        ref<trans> t = generate_trans(L);
        lua_pop(L, 1);
        return t;
    }
    void draw(trans& t) {
        t.render(rs);
        EXPECT_TRUE(gl_state_rests(view));
    }
    void clear_to(float r, float g, float b) {
        clear(r, g, b, 1);
        glClearColor(0, 0, 0, 0);
    }
    // The stencil at a spread of points, as "0" and "1" characters.
    std::string stencil_sample() {
        std::string out;
        for (int y = 2; y < height; y += 9)
            for (int x = 2; x < width; x += 9) out += char('0' + read_stencil(x, y));
        return out;
    }
};

}  // namespace

TEST_F(trans_render, warp_at_full_progress_fills_the_view_with_the_average_blue) {
    // The opening warp after its 1.5 seconds; the closing one starts there.
    for (const char* table : {"{type = 'warp'}", "{type = 'warp', direction = true}"}) {
        ref<trans> t = make(table);
        if (dynamic_cast<trans_warp&>(*t).progress < 1.5) t->update(1.5);
        clear_to(1, 0, 0);
        draw(*t);
        for (auto [x, y] : {std::pair{0, 0}, {64, 64}, {127, 127}, {3, 120}}) {
            const rgba_pixel p = read_pixel(x, y);
            EXPECT_NEAR(p.r, (111 + 64) / 2.0, 1) << table;
            EXPECT_NEAR(p.g, (206 + 182) / 2.0, 1) << table;
            EXPECT_NEAR(p.b, (237 + 229) / 2.0, 1) << table;
        }
    }
}

TEST_F(trans_render, warp_at_no_progress_and_views_of_no_size_draw_nothing) {
    ref<trans> t = make("{type = 'warp'}");
    clear_to(1, 0, 0);
    draw(*t);
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{255, 0, 0, 255}));
    t->update(1.5);
    for (auto [w, h] : {std::pair{0, 0}, {0, 128}, {128, 0}}) {
        rs.viewport[2] = w;
        rs.viewport[3] = h;
        draw(*t);
        EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{255, 0, 0, 255})) << w << "x" << h;
    }
}

TEST_F(trans_render, rip_covers_blocks_in_the_stencil_and_the_later_sky_paints_them) {
    sky s;
    s.stars = sky_black_stars();
    s.color_image = sky_ramp({{0.2f, 0.4f, 0.6f, 1}});
    s.alpha_image = sky_ramp({{1, 0, 0, 1}});
    const std::string all_zero(14 * 14, '0');
    const std::string all_one(14 * 14, '1');
    struct row {
        const char* table;
        int updates;                 // of one second: one block each
        const std::string* stencil;  // after pass 5
    };
    const row rows[] = {
        // Opening: in its first frame every block is covered; when all are reached none.
        {"{type = 'rip'}", 0, &all_zero},
        {"{type = 'rip', shape = 'vertical'}", 0, &all_zero},
        {"{type = 'rip'}", 24, &all_one},
        // Closing: nothing is covered at first, everything at the end.
        {"{type = 'rip', direction = 1}", 0, &all_one},
        {"{type = 'rip', direction = 1, shape = 'vertical', flip = true}", 24, &all_zero},
    };
    for (const row& r : rows) {
        ref<trans> t = make(r.table);
        for (int n = 0; n < r.updates; ++n) t->update(1);
        clear_to(0.5f, 0.5f, 0.5f);
        s.render(0, pass_stencil_fill);
        draw(*t);
        EXPECT_EQ(stencil_sample(), *r.stencil) << r.table;
        s.render(0, pass_sky_over);
        EXPECT_TRUE(gl_state_rests(view));
        const rgba_pixel p = read_pixel(64, 64);
        if (*r.stencil == all_zero)
            EXPECT_EQ(p, (rgba_pixel{51, 102, 153, 255})) << r.table;
        else
            EXPECT_EQ(p, (rgba_pixel{128, 128, 128, 255})) << r.table;
    }
}

TEST_F(trans_render, rip_half_way_covers_the_blocks_not_yet_reached) {
    ref<trans> t = make("{type = 'rip', shape = 'vertical'}");
    // Rows by turns from the right: after 8 blocks row 0 (the top) is reached.
    for (int n = 0; n < 8; ++n) t->update(1);
    clear_to(0, 0, 0);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    draw(*t);
    // GL rows count from the bottom: the top row of blocks is uncovered, the bottom covered.
    EXPECT_EQ(read_stencil(64, 127), 1);
    EXPECT_EQ(read_stencil(64, 0), 0);
}
