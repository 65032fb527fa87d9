// The window under Xvfb (X11 driver) and the letterboxed view of every window shape.
#include "shell/screen.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "SDL.h"
#include "render/screen_geometry.h"
#include "shell/globals.h"
#include "shell_fixture.h"

namespace {

// Each row pairs a text with the width and height expected back: an upper-case X separates
// nothing, a missing number reads as 0, leading spaces and a plus sign are taken, a width too
// large for int comes back as 2147483647, and letters after the digits are passed over.
TEST(ScreenView, ParseScreenRes) {
    const struct {
        const char* text;
        int w, h;
    } rows[] = {
        {"1024x768", 1024, 768},
        {"x600", 0, 600},
        {"1024", 0, 0},
        {" +800x 600", 800, 600},
        {"1024X768", 0, 0},
        {"No Video Modes Found!", 0, 0},
        {"99999999999x-5", 2147483647, -5},
        {"12abcx34z", 12, 34},
    };
    for (const auto& r : rows)
        EXPECT_EQ(parse_screen_res(r.text), std::make_pair(r.w, r.h)) << r.text;
}

// SetUp forces the X11 driver, so these tests need a running X server; TearDown quits SDL before
// putting back the globals kept by keep_shell_globals.
class screen_window : public ::testing::Test {
  protected:
    process_values values;
    void SetUp() override {
        keep_shell_globals(values);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
        values.restore();
    }
};

TEST_F(screen_window, OpensWithTheViewAndTheRestingState) {
    // Before screen_open the clear color is all zeros; opening the window sets the color checked
    // further down.
    EXPECT_EQ(get_clear_color(), (vecco<float, 4>(0.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_EQ(screen_open(800, 700, false), 0);
    EXPECT_NE(screen_surface, nullptr);
    EXPECT_EQ(screen.window_w, 800);
    EXPECT_EQ(screen.window_h, 700);
    EXPECT_EQ(screen.view_w, 800);
    EXPECT_EQ(screen.view_h, 600);  // 800 / 700 is narrower than 4:3: bars above and below
    EXPECT_EQ(screen.offset_x, 0);
    // The 600-high view is centred in 700 rows, (700 - 600) / 2 = 50, and the GL viewport below
    // carries the same offset.
    EXPECT_EQ(screen.offset_y, 50);
    EXPECT_DOUBLE_EQ(screen.ui_scale, 1.0);
    EXPECT_EQ(screen.ui_w, 800);
    EXPECT_EQ(screen.ui_h, 600);
    EXPECT_EQ(get_clear_color(), (vecco<float, 4>(0.4f, 0.6f, 1.0f, 1.0f)));

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 50);
    EXPECT_EQ(viewport[2], 800);
    EXPECT_EQ(viewport[3], 600);
    GLint value = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_MATRIX_MODE, &value);
    EXPECT_EQ(value, GL_MODELVIEW);
    glGetIntegerv(GL_STENCIL_BITS, &value);
    EXPECT_EQ(value, 8);
    EXPECT_NE(glActiveTexture, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(screen_window, TooSmallOpensAt640x480) {
    ASSERT_EQ(screen_open(0, 0, false), 0);
    EXPECT_EQ(screen.window_w, 640);
    EXPECT_EQ(screen.window_h, 480);
    // Asking for no size opens at the 640x480 floor, and the UI scale drops to 0.8 where an
    // 800x600 view had 1.0.
    EXPECT_DOUBLE_EQ(screen.ui_scale, 0.8);
}

TEST_F(screen_window, WideWindowHasBarsLeftAndRight) {
    ASSERT_EQ(screen_open(1000, 480, false), 0);
    // 853 is 480 * 16 / 9 rounded down, and 73 is (1000 - 853) / 2 rounded down, so the bars on
    // the two sides differ by at most one column.
    EXPECT_EQ(screen.view_w, 853);
    EXPECT_EQ(screen.offset_x, 73);
    EXPECT_EQ(screen.offset_y, 0);
}

}  // namespace
