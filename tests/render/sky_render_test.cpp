// The sky drawn in a real window: its colour ramp over the stars, the darkening, the
// stencil that keeps the scene's pixels, the clear of pass 0 and the fill of pass 4.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include "render/renderpass.h"
#include "render/resting_state.h"
#include "render/screen_geometry.h"
#include "render/sky.h"
#include "support/gl_state_check.h"
#include "support/gl_window.h"
#include "support/golden_picture.h"
#include "support/process_values.h"
#include "support/sky_pictures.h"

namespace {

class sky_render : public gl_window {
  protected:
    sky s;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    process_values values;
    void SetUp() override {
        gl_window::SetUp();
        values.keep(screen);
        screen.view_w = width;
        screen.view_h = height;
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        s.rn.seed(3);
        s.stars = sky_black_stars();
        s.color_image = sky_ramp({{1, 0, 0, 1}, {0, 1, 0, 1}, {0.2f, 0.4f, 0.6f, 1}, {0, 0, 1, 1}});
        s.alpha_image = sky_ramp({{0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0.5f, 0, 0, 1}});
        s.set_daytime(0.5, vecco<double, 3>(0, 0, 1));
    }
    void pass(int level, int number) {
        s.render(level, number);
        EXPECT_TRUE(gl_state_rests(view)) << "pass " << number;
    }
    // The left half of the view as the scene would leave it: grey, stencil 1.
    void scene_on_left_half() {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glDisable(GL_LIGHTING);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        set_pixel_projection();
        glColor4f(0.5f, 0.5f, 0.5f, 1);
        glRecti(0, 0, width / 2, height);
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_LIGHTING);
        glDisable(GL_STENCIL_TEST);
    }
};

}  // namespace

TEST_F(sky_render, SkyPixelIsTheRampColourOverBlackStars) {
    clear(0.3f, 0.3f, 0.3f, 0);
    glClearColor(0, 0, 0, 0);
    pass(0, pass_clear);
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(read_stencil(64, 64), 0);
    pass(0, pass_sky);
    const rgba_pixel sky_pixel = read_pixel(64, 64);
    EXPECT_NEAR(sky_pixel.r, 51, 1);
    EXPECT_NEAR(sky_pixel.g, 102, 1);
    EXPECT_NEAR(sky_pixel.b, 153, 1);
    // Half opacity at column 3 over the same black.
    s.set_daytime(0.75, vecco<double, 3>());
    pass(0, pass_clear);
    pass(-500, pass_sky);
    EXPECT_NEAR(read_pixel(10, 100).b, 128, 2);
    // Levels below 0 other than -500 draw nothing.
    pass(0, pass_clear);
    pass(-1, pass_sky);
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
}

TEST_F(sky_render, DarkeningBlendsItsColourOverTheSky) {
    s.darken(0.5, vecco<float, 4>(1, 0, 0, 0));
    pass(0, pass_clear);
    pass(0, pass_sky);
    const rgba_pixel p = read_pixel(64, 64);
    EXPECT_NEAR(p.r, (51 + 255) / 2, 2);
    EXPECT_NEAR(p.g, 102 / 2, 2);
    s.darken(-1, vecco<float, 4>(1, 0, 0, 0));
    pass(0, pass_clear);
    pass(0, pass_sky);
    EXPECT_NEAR(read_pixel(64, 64).r, 51, 1);
}

TEST_F(sky_render, SceneStencilKeepsSkyAndCloudsOffItsPixels) {
    s.init_weather();
    s.cloud_base = 1;  // dense clouds everywhere
    s.update(0.1);
    pass(0, pass_clear);
    scene_on_left_half();
    pass(0, pass_sky);
    const std::vector<rgba_pixel> after = read_pixels(0, 0, width, height);
    int clouded = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const rgba_pixel p = after[y * width + x];
            if (x < width / 2) {
                ASSERT_EQ(p, (rgba_pixel{128, 128, 128, 255})) << x << "," << y;
            } else if (std::abs(p.r - 51) > 1 || std::abs(p.b - 153) > 1) {
                ++clouded;
            }
        }
    EXPECT_GT(clouded, 0);  // the clouds did draw on the sky half
    // Clouds set the stencil where they drew; the scene's half is still 1.
    EXPECT_EQ(read_stencil(10, 10), 1);
}

// The clouds pixel for pixel: flat puffs of mixed opacity, some with rims and some without,
// and dense puffs through a soft picture, whose texture coordinates show at every corner;
// the sun stands to the right, so each rim leans left. The scene's half keeps its pixels.
TEST_F(sky_render, CloudPicturesAreKept) {
    struct look {
        const char* golden;
        double cloud_base;
        bool soft;
    };
    for (const look& l : {look{"sky_clouds_flat", 0.4, false}, look{"sky_clouds_soft", 1, true}}) {
        s.rn.seed(3);
        s.init_weather();
        s.cloud_base = l.cloud_base;
        s.puff_picture = l.soft ? sky_soft_puff() : ref<texture>();
        s.set_daytime(0.5, vecco<double, 3>(0.6, 0, 0.8));
        s.update(0.1);
        pass(0, pass_clear);
        scene_on_left_half();
        pass(0, pass_sky);
        EXPECT_TRUE(
            matches_golden_picture(l.golden, width, height, read_pixels(0, 0, width, height)));
    }
}

TEST_F(sky_render, StencilFillCoversTheViewWithoutColour) {
    pass(0, pass_clear);
    pass(0, pass_stencil_fill);
    EXPECT_EQ(read_stencil(0, 0), 1);
    EXPECT_EQ(read_stencil(127, 127), 1);
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
    pass(0, pass_sky_over);  // stencil 1 everywhere: nothing shows
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
}

TEST_F(sky_render, WithoutStarsOrRampsTheSkyStillUpdatesAndDraws) {
    sky bare;
    bare.update(1.0);
    pass(0, pass_clear);
    bare.render(0, pass_sky);
    EXPECT_TRUE(gl_state_rests(view));
    EXPECT_EQ(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
    // Stars but no ramps: the stars alone.
    bare.stars = s.stars;
    bare.render(0, pass_sky);
    EXPECT_TRUE(gl_state_rests(view));
}

TEST_F(sky_render, DepthWritesAreLeftAsFoundInsideTheTransparentPass) {
    glDepthMask(GL_FALSE);
    s.render(0, pass_sky);
    EXPECT_FALSE(gl_bool(GL_DEPTH_WRITEMASK));
    glDepthMask(GL_TRUE);
    EXPECT_TRUE(gl_state_rests(view));
}
