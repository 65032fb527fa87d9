// The multigrass renderable: patches and box from the description, the springs' seeds and
// choices, the lean of the bottom offset and the sway, picking in the pick colour, the
// pictures of a swaying clump, and the state a clump leaves for the next drawer.
#include "renderables/renderable_multigrass.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/picking.h"
#include "render/renderpass.h"
#include "support/golden_picture.h"
#include "util/particle.h"

namespace {

class multigrass : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        assets->write_png("grass.png", 8, 8, 60, 200, 60, 255);
    }
    renderable_multigrass* grass_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_multigrass*>(r.get());
    }
    // A clump of patches of several sizes and colours, some translucent, on a texture whose
    // texels all differ, its springs pushed apart so that every blade leans its own way.
    ref<renderable> swaying_clump() {
        write_picture("blades.png", 8, 8, [](int x, int y) {
            return std::vector<uint8_t>{uint8_t(30 * x), uint8_t(255 - 28 * y),
                                        uint8_t(90 + 20 * x), uint8_t(y < 2 ? 0 : 120 + 19 * y)};
        });
        ref<renderable> r = build(
            "{type='multigrass', seed=7, texture='blades.png', bottom_offset_x=0.15, "
            "bottom_offset_y=-0.1, patches={"
            "{center_x=-2, center_y=-1.5, length=0.6, height=1.4, color='ff8040'}, "
            "{center_x=-0.5, center_y=-2, length=0.3, height=2, color='40ff80c0'}, "
            "{center_x=1, center_y=-1, length=0.9, height=0.8}, "
            "{center_x=2.2, center_y=0.5, center_z=-0.3, length=0.4, height=1.2, "
            "color='8080ff80'}, "
            "{center_x=-1.5, center_y=1, length=0.7, height=1.6, color='ffff20'}, "
            "{center_x=0, center_y=0, length=1.2, height=1, color='ffffff60'}, "
            "{center_x=0.3, center_y=0.2, length=0.5, height=2.4, color='c040c0'}, "
            "{center_x=1.5, center_y=2, length=0.8, height=0.6, color='20c0ffe0'}}}");
        renderable_multigrass& g = *grass_of(r);
        for (size_t i = 0; i < g.sways.size(); ++i)
            g.sways[i]->position = {0.3 * (double(i) - 2), 0, 0};
        return r;
    }
};

TEST_F(multigrass, PatchesBoxAndRefusals) {
    const struct {
        const char* keys;
        size_t patches, springs;
        v3 box_min, box_max;
        const char* printed;
    } cases[] = {
        {"texture='grass.png', patches={{length=0.5, height=1}}",
         1,
         5,
         {-0.5, -0.5, -1},
         {0.5, 0.5, 0},
         ""},
        // The box always holds the origin.
        {"texture='grass.png', patches={{center_x=3, center_z=-1, length=1, height=2}}",
         1,
         5,
         {0, -1, -3},
         {4, 1, 0},
         ""},
        // No patches: nothing drawn, the springs still run.
        {"texture='grass.png'", 0, 5, {0, 0, 0}, {0, 0, 0}, ""},
        {"texture='grass.png', patches={5, {length=1}}",
         1,
         5,
         {-1, -1, 0},
         {1, 1, 0},
         "! renderable multigrass lua init warning: patch 1 is not a table, skipping\n"},
        {"texture=''",
         0,
         0,
         {0, 0, 0},
         {0, 0, 0},
         "* renderable multigrass lua init fatal: no base texture ``'' found\n"},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='multigrass', ") + c.keys + "}");
        renderable_multigrass& g = *grass_of(r);
        EXPECT_EQ(g.patches.size(), c.patches) << c.keys;
        EXPECT_EQ(g.sways.size(), c.springs) << c.keys;
        EXPECT_TRUE(printed.ends_with(c.printed)) << printed;
        v3 min, max;
        r->compute_bounding_box(min, max);
        EXPECT_EQ(min, c.box_min) << c.keys;
        EXPECT_EQ(max, c.box_max) << c.keys;
        particle body;
        r->update(&body, 0.05);
    }
}

TEST_F(multigrass, SameSeedSameOffsetsAndSprings) {
    const char* description =
        "{type='multigrass', seed=4, texture='grass.png', patches={{}, {}, {}, {}, {}, {}}}";
    ref<renderable> a = build(description);
    ref<renderable> b = build(description);
    for (size_t i = 0; i < grass_of(a)->patches.size(); ++i) {
        EXPECT_EQ(grass_of(a)->patches[i].u_offset, grass_of(b)->patches[i].u_offset);
        EXPECT_EQ(grass_of(a)->patches[i].sway, grass_of(b)->patches[i].sway);
        EXPECT_GE(grass_of(a)->patches[i].sway, 0);
        EXPECT_LT(grass_of(a)->patches[i].sway, 5);
    }
}

TEST_F(multigrass, UpperEdgesFollowTheSpringAndTheBaseIsPicked) {
    ref<renderable> r = build(
        "{type='multigrass', texture='grass.png', bottom_offset_x=0.2, patches={{length=0.5, "
        "height=1}}}");
    renderable_multigrass& g = *grass_of(r);
    g.sways[g.patches[0].sway]->position = {0.4, 0, 0};
    draw_scene(r);
    // The lower edge runs from -0.3 to 0.7 along x, the upper one from -0.1 to 0.9.
    EXPECT_EQ(colour_pick_at(r, {0.8, 0, -0.9}), 401);
    EXPECT_EQ(colour_pick_at(r, {-0.4, 0, -0.9}), 0);
    EXPECT_EQ(colour_pick_at(r, {0.65, 0, -0.05}), 401);
    EXPECT_EQ(colour_pick_at(r, {-0.4, 0, -0.05}), 0);
    v3 min, max;
    r->compute_bounding_box(min, max);
    EXPECT_EQ(max[0], 0.5);  // the box leaves out the sway and the offset
}

TEST_F(multigrass, SwayingClumpDrawsAndPicksTheSamePictures) {
    ref<renderable> r = swaying_clump();
    draw_scene(r);
    EXPECT_TRUE(matches_golden_picture("multigrass_clump", width, height,
                                       read_pixels(0, 0, width, height)));
    pick_colour_id(
        rs,
        [&] {
            glPushMatrix();
            rs.cur_pass = pass_pick;
            rs.pick_name = 401;
            rs.gl_look();
            r->render(nullptr, rs);
            glPopMatrix();
        },
        64, 64);
    EXPECT_TRUE(gl_state_rests(view));
    EXPECT_TRUE(matches_golden_picture("multigrass_clump_pick", width, height,
                                       read_pixels(0, 0, width, height)));
    // Selection mode draws the blades as the scene passes do.
    EXPECT_EQ(select_pick_at(r, {0, 0, -0.5}), 401);
    EXPECT_EQ(select_pick_at(r, {0, 3.5, 0}), -1);
}

// A lit drawer that comes next without colour material finds the last patch's colour as the
// material, and the last corner's texture coordinate current, as the clump always left them.
TEST_F(multigrass, NextDrawerFindsTheLastPatchColourAndCorner) {
    ref<renderable> r = swaying_clump();
    const renderable_multigrass::patch& last = grass_of(r)->patches.back();
    for (int pass : {pass_opaque, pass_pick}) {
        leave_material(0.1f, 0.2f, 0.3f);
        glTexCoord2f(5, 6);
        if (pass == pass_pick)
            colour_pick_at(r, {0, 0, 0});
        else
            draw(r, pass);
        GLfloat diffuse[4], uv[4];
        glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, uv);
        if (pass == pass_opaque) {
            for (int k = 0; k < 4; ++k) EXPECT_EQ(diffuse[k], last.color[k]) << k;
        }
        EXPECT_EQ(uv[0], float(last.u_offset)) << pass;
        EXPECT_EQ(uv[1], 1) << pass;
    }
}

}  // namespace
