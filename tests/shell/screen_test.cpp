// The window under Xvfb (X11 driver) and the letterboxed view of every window shape.
#include "shell/screen.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "SDL.h"
#include "shell/globals.h"
#include "shell_fixture.h"

namespace {

TEST(ScreenView, LetterboxOfEachWindowShape) {
    struct row {
        int true_w, true_h, w, h, offset_x, offset_y;
        double dt_factor;
        int dt_w, dt_h;
    };
    const row rows[] = {
        {1280, 1024, 1280, 960, 0, 32, 1.6, 800, 600},
        {1920, 1200, 1920, 1200, 0, 0, 2.0, 960, 600},
        {800, 600, 800, 600, 0, 0, 1.0, 800, 600},
        {1920, 1080, 1920, 1080, 0, 0, 1.8, 1066, 600},
        {2560, 1080, 1920, 1080, 320, 0, 1.8, 1066, 600},
        {1366, 768, 1365, 768, 0, 0, 1.28, 1066, 600},
        {640, 480, 640, 480, 0, 0, 0.8, 800, 600},
    };
    for (const row& r : rows) {
        const screen_view v = compute_screen_view(r.true_w, r.true_h);
        SCOPED_TRACE(std::to_string(r.true_w) + "x" + std::to_string(r.true_h));
        EXPECT_EQ(v.w, r.w);
        EXPECT_EQ(v.h, r.h);
        EXPECT_EQ(v.offset_x, r.offset_x);
        EXPECT_EQ(v.offset_y, r.offset_y);
        EXPECT_DOUBLE_EQ(v.dt_factor, r.dt_factor);
        EXPECT_EQ(v.dt_w, r.dt_w);
        EXPECT_EQ(v.dt_h, r.dt_h);
    }
}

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

class screen_window : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    void TearDown() override {
        SDL_Quit();
        reset_shell_globals();
    }
};

TEST_F(screen_window, OpensWithTheViewAndTheRestingState) {
    EXPECT_EQ(get_clear_color(), (vecco<float, 4>(0.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_EQ(screen_open(800, 700, false), 0);
    EXPECT_NE(screen_surface, nullptr);
    EXPECT_EQ(screen_true_w, 800);
    EXPECT_EQ(screen_true_h, 700);
    EXPECT_EQ(screen_w, 800);
    EXPECT_EQ(screen_h, 600);  // 800 / 700 is narrower than 4:3: bars above and below
    EXPECT_EQ(screen_offset_x, 0);
    EXPECT_EQ(screen_offset_y, 50);
    EXPECT_DOUBLE_EQ(dt_factor, 1.0);
    EXPECT_EQ(dt_screen_w, 800);
    EXPECT_EQ(dt_screen_h, 600);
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
    EXPECT_EQ(screen_true_w, 640);
    EXPECT_EQ(screen_true_h, 480);
    EXPECT_DOUBLE_EQ(dt_factor, 0.8);
}

TEST_F(screen_window, WideWindowHasBarsLeftAndRight) {
    ASSERT_EQ(screen_open(1000, 480, false), 0);
    EXPECT_EQ(screen_w, 853);
    EXPECT_EQ(screen_offset_x, 73);
    EXPECT_EQ(screen_offset_y, 0);
}

}  // namespace
