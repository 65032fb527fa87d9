// The scene's text renderable: its font found through the UI's registry and held so that a
// new registration under the name cannot leave it dangling; centred writing; no box.
#include "renderables/renderable_text.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "nisk/font.h"
#include "render/renderpass.h"

namespace {

class scene_text : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        assets->write_png("glyphs.png", 8, 8, 255, 255, 255, 255);
        register_font("pixel");
    }
    void TearDown() override {
        nisk::clear_fonts();
        kind_scene::TearDown();
    }
    // A font whose "A" is a unit square on the baseline, advancing one unit.
    void register_font(const char* name) {
        L.push(
            "{texture='glyphs.png', pixelsize=1, glyph_65={bearing_x=0, bearing_y=1, "
            "size_x=1, size_y=1, advance=1}}");
        nisk::register_font(name, L);
        lua_pop(L, 1);
    }
};

TEST_F(scene_text, UnknownFontIsReportedAndNothingDraws) {
    ref<renderable> r = build("{type='text', font='nonesuch', text='A'}");
    EXPECT_EQ(printed, "! renderable text lua init warning: can't get font ``nonesuch''\n");
    draw_scene(r);
    EXPECT_EQ(pixel_at({0, 0, 0}), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(r->compute_bounding_radius(), 0);
}

TEST_F(scene_text, WritesCentredOnItsOffsetAndSurvivesANewFontUnderItsName) {
    ref<renderable> r = build("{type='text', text='AAAA', offset_x=1}");
    EXPECT_EQ(printed, "");
    EXPECT_EQ(r->compute_bounding_radius(), 0);
    // The font registered again: the renderable still holds the first one.
    register_font("pixel");
    draw_scene(r);
    // Lying flat the string reads along -y, four units centred on the offset; the pen sits
    // one glyph height below the baseline, so the unit-high glyphs turned about z fill x from
    // 2 to 1 units on the offset's -x side.
    const rgba_pixel black{0, 0, 0, 0};
    EXPECT_NE(pixel_at({-0.5, 1.5, 0}), black);
    EXPECT_NE(pixel_at({-0.5, -1.5, 0}), black);
    EXPECT_EQ(pixel_at({-0.5, 2.5, 0}), black);
    EXPECT_EQ(pixel_at({-0.5, -2.5, 0}), black);
    EXPECT_EQ(pixel_at({0.5, 0, 0}), black);
    EXPECT_EQ(colour_pick_at(r, {-0.5, 0, 0}), 0);
}

// Under lighting the glyphs are white, whatever material a sprite drawn before left.
TEST_F(scene_text, WritesWhiteUnderLightingWhateverMaterialWasLeft) {
    ref<renderable> r = build("{type='text', text='AAAA', offset_x=1}");
    leave_material(0, 1, 0);
    draw_scene(r);
    const rgba_pixel p = pixel_at({-0.5, 1.5, 0});
    EXPECT_GT(p.r, 0);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
}

}  // namespace
