// The multigrass renderable: patches and box from the description, the springs' seeds and
// choices, the lean of the bottom offset and the sway, and picking in the pick colour.
#include "renderables/renderable_multigrass.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/renderpass.h"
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

}  // namespace
