// The effect renderable: its words, the texture animation's update maths, the draw from the
// game's random stream, the texture matrix and the sky stencil in a real window.
#include "renderables/renderable_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "script/game_rn.h"
#include "util/rngen.h"

namespace {

class effect : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        game::init_RN();
        write_picture("pic.png", 64, 32, [](int x, int) -> std::vector<uint8_t> {
            return x < 32 ? std::vector<uint8_t>{255, 0, 0, 255}
                          : std::vector<uint8_t>{0, 255, 0, 255};
        });
    }
    renderable_effect* effect_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_effect*>(r.get());
    }
    ref<renderable> over_picture(const std::string& keys) {
        return build("{type='effect', " + keys + (keys.empty() ? "" : ", ") +
                     "base={type='picture', texture='pic.png', scale_x=1/16, scale_y=1/16}}");
    }
};

TEST(effect_words, TexgenAndBlendLookupsAreExact) {
    const struct {
        const char* word;
        GLenum texgen, blend;
    } cases[] = {
        {"SPHERE_MAP", GL_SPHERE_MAP, 0},
        {"REFLECTION_MAP", GL_REFLECTION_MAP, 0},
        {"NORMAL_MAP", GL_NORMAL_MAP, 0},
        {"ONE", 0, GL_ONE},
        {"SRC_ALPHA", 0, GL_SRC_ALPHA},
        {"ONE_MINUS_SRC_ALPHA", 0, GL_ONE_MINUS_SRC_ALPHA},
        {"SRC_COLOR", 0, GL_SRC_COLOR},
        {"ONE_MINUS_SRC_COLOR", 0, GL_ONE_MINUS_SRC_COLOR},
        {"sphere_map", 0, 0},  // letter case matters
        {"", 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(renderable_effect::get_texgen_mode(c.word), c.texgen) << c.word;
        EXPECT_EQ(renderable_effect::get_blend_func(c.word), c.blend) << c.word;
    }
}

TEST_F(effect, TextureAnimationUpdateMaths) {
    const struct {
        const char* keys;
        double dt;
        int steps;
        v3 shown;
        bool transform;
    } cases[] = {
        // Nothing set: no texture matrix at all.
        {"", 0.5, 2, {0, 0, 0}, false},
        // Half a texture per second along s.
        {"texcoord_slide_x=0.5", 0.5, 2, {0.5, 0, 0}, true},
        // A wave on t of range 0.1 once a second: at a quarter second its top.
        {"texcoord_wave_range=0.1, texcoord_wave_rate=1, texcoord_wave_axis=1",
         0.25,
         1,
         {0, 0.1, 0},
         true},
        {"texcoord_wave_range=0.1, texcoord_wave_rate=1, texcoord_wave_axis=1",
         0.25,
         3,
         {0, -0.1, 0},
         true},
        // The phase is given in turns.
        {"texcoord_wave_range=0.1, texcoord_wave_phase=0.25", 0, 1, {0.1, 0, 0}, true},
        // An axis outside 0 to 2 is refused: no wave, the rest goes on.
        {"texcoord_wave_range=0.1, texcoord_wave_rate=1, texcoord_wave_axis=3, "
         "texcoord_slide_z=1",
         0.25,
         1,
         {0, 0, 0.25},
         true},
        // Jumping: the first update shows the offset; then it holds for 0.325 to 0.65 s.
        {"texcoord_slide_x=1, jump_flag=true", 0.1, 1, {0.1, 0, 0}, true},
        {"texcoord_slide_x=1, jump_flag=true", 0.1, 3, {0.1, 0, 0}, true},
        // A jump time of 0 jumps at every update.
        {"texcoord_slide_x=1, jump_flag=true, jump_time=0", 0.1, 8, {0.8, 0, 0}, true},
        // An offset alone turns the matrix on and is shown from the start.
        {"texcoord_offset_x=0.5", 0, 0, {0.5, 0, 0}, true},
    };
    for (const auto& c : cases) {
        ref<renderable> r = over_picture(c.keys);
        renderable_effect* e = effect_of(r);
        ASSERT_NE(e, nullptr);
        for (int i = 0; i < c.steps; ++i) r->update(nullptr, c.dt);
        for (int a = 0; a < 3; ++a)
            EXPECT_NEAR(e->shown_offset[a], c.shown[a], 1e-9) << c.keys << " x" << c.steps;
        EXPECT_EQ(e->tex_transform_flag, c.transform) << c.keys;
    }
}

TEST_F(effect, WaveAxisOutOfRangeIsReported) {
    over_picture("texcoord_wave_axis=-1");
    EXPECT_EQ(printed,
              "! renderable effect lua init warning: wave axis -1 is not 0, 1 or 2, no wave\n");
}

TEST_F(effect, EveryEffectDrawsOnceFromTheGameStreamWhateverItsSeed) {
    for (const char* keys : {"seed=5", "texcoord_slide_x=1"}) {
        game::init_RN();
        over_picture(keys);
        rngen fresh;
        fresh.seed(1);
        fresh.get_index(10000000);
        EXPECT_EQ(game::RN_get_seed(), fresh.get_index(10000000)) << keys;
    }
    // The key, when given, seeds the jump intervals.
    ref<renderable> r = over_picture("seed=5, jump_flag=true, texcoord_slide_x=1");
    r->update(nullptr, 0.1);
    rngen mirror;
    mirror.seed(5);
    EXPECT_NEAR(effect_of(r)->jump_timer, 0.65 * (0.5 + 0.5 * mirror.get()), 1e-12);
}

TEST_F(effect, TextureMatrixScrollsTheBasesTexture) {
    ref<renderable> plain = over_picture("texcoord_offset_x=0");
    draw_scene(plain);
    EXPECT_GT(pixel_at({-1, 0, -0.5}).r, 40);  // red on the left
    ref<renderable> scrolled = over_picture("texcoord_offset_x=0.5");
    draw_scene(scrolled);
    EXPECT_GT(pixel_at({-1, 0, -0.5}).g, 40);  // half a texture on: green on the left
    EXPECT_GT(pixel_at({1, 0, -0.5}).r, 40);
}

TEST_F(effect, SkyStencilCutsTheBaseOutOfTheScene) {
    ref<renderable> r = over_picture("sky_stencil_flag=true");
    clear(0.2f, 0.2f, 0.9f, 1);
    glClearColor(0, 0, 0, 0);
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(0);
    // The opaque pass's stencil writing, as the world sets it around the pass.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glPushMatrix();
    rs.cur_pass = pass_opaque;
    rs.gl_look();
    r->render(nullptr, rs);
    glPopMatrix();
    const rgba_pixel before{51, 51, 230, 255};
    // Where the base drew: stencil 0 for the sky pass, colour and depth untouched.
    const v3 inside{1, 0, -0.5};
    EXPECT_EQ(pixel_at(inside), before);
    GLdouble x, y, z;
    gluProject(inside[0], inside[1], inside[2], rs.modelview, rs.projection, rs.viewport, &x, &y,
               &z);
    EXPECT_EQ(read_stencil(int(x), int(y)), 0);
    EXPECT_EQ(read_depth(int(x), int(y)), 1.0f);
    gluProject(3, 3, -0.5, rs.modelview, rs.projection, rs.viewport, &x, &y, &z);
    EXPECT_EQ(read_stencil(int(x), int(y)), 1);
    // The stencil function is put back to the opaque pass's.
    GLint func = 0, ref_value = 0;
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref_value);
    EXPECT_EQ(func, GL_ALWAYS);
    EXPECT_EQ(ref_value, 1);
    glDisable(GL_STENCIL_TEST);
    EXPECT_TRUE(gl_state_rests(view));
}

TEST_F(effect, DepthWritesComeBackAsTheTransparentPassHadThem) {
    ref<renderable> r = over_picture("disable_depth_mask=true");
    glPushMatrix();
    rs.cur_pass = pass_transparent;
    rs.gl_look();
    glDepthMask(GL_FALSE);
    r->render(nullptr, rs);
    EXPECT_FALSE(gl_bool(GL_DEPTH_WRITEMASK));
    glDepthMask(GL_TRUE);
    glPopMatrix();
    draw(r, pass_opaque);  // and on in the opaque pass, which checks the resting state
}

}  // namespace
