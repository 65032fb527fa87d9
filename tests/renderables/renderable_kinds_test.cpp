// Every kind of the factory's table drawn for real: each builds from its type word, draws in
// every pass with no GL error and the resting state after it, and is picked (or, for the
// kinds that never join the pick pass, not picked) at its centre.
#include <gtest/gtest.h>

#include <set>

#include "kind_scene.h"
#include "nisk/font.h"
#include "render/renderpass.h"
#include "util/particle.h"

namespace {

class every_kind : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        write_picture("pic.png", 8, 8, [](int, int) -> std::vector<uint8_t> {
            return {40, 220, 40, 255};
        });
        L.push(
            "{texture='pic.png', pixelsize=1, glyph_65={bearing_x=0, bearing_y=1, "
            "size_x=1, size_y=1, advance=1}}");
        nisk::register_font("pixel", L);
        lua_pop(L, 1);
        ASSERT_TRUE(L.run("renderable_lualist = {[''] = {{x=0, y=0}, {x=0.5, y=0, c='ff0000'}}}"));
    }
    void TearDown() override {
        nisk::clear_fonts();
        kind_scene::TearDown();
    }
};

// A square picture one unit wide at the origin, as the child of the composites.
#define PICTURE "{type='picture', texture='pic.png', scale_x=1/8, scale_y=1/8}"

TEST_F(every_kind, EachTypeWordBuildsDrawsAtRestAndPicks) {
    const struct {
        const char* word;
        std::string description;
        bool picked;  // drawn in the colour pick at the origin
    } cases[] = {
        {"none", "{type='none'}", false},
        {"cube", "{type='cube', radius_x=0.5, radius_y=0.5, radius_z=0.5}", true},
        {"animate", "{type='animate', mode='spinner', base=" PICTURE "}", true},
        {"physics", "{type='physics', base=" PICTURE "}", true},
        {"union", "{type='union', renderables={" PICTURE "}}", true},
        {"compile", "{type='compile', base=" PICTURE "}", true},
        {"picture", PICTURE, true},
        {"transform",
         "{type='transform', base=" PICTURE
         ", transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,0,1}}}}",
         true},
        {"effect",
         "{type='effect', texcoord_slide_x=0.5, blend_func_src='ONE', "
         "blend_func_dst='ONE', disable_depth_test=true, base=" PICTURE "}",
         true},
        // A sound draws nothing and has no extent.
        {"sound", "{type='sound'}", false},
        // Blended decals and writing never join the pick pass.
        {"pattern",
         "{type='pattern', texture='pic.png', scale_x=0.5, scale_y=0.5, points={0, 0, 0}}", false},
        {"billboard", "{type='billboard', base=" PICTURE "}", true},
        {"chain", "{type='chain', mode='static', links={{p_x=0.5}, {p_x=-0.5}}}", true},
        {"unbound", "{type='unbound', base=" PICTURE "}", true},
        {"sway", "{type='sway', base=" PICTURE "}", true},
        {"sequence", "{type='sequence', steps={" PICTURE "}}", true},
        {"linkage",
         "{type='linkage', drives={{name='a', drive_type='spin', base=" PICTURE
         "}}, linkages={{drive0='a', drive1='a', base=" PICTURE "}}}",
         true},
        {"multigrass", "{type='multigrass', texture='pic.png', patches={{length=0.5, height=1}}}",
         true},
        {"multicube",
         "{type='multicube', texture='pic.png', cubes={{radius_x=0.5, radius_y=0.5, "
         "radius_z=0.5}}}",
         true},
        {"lualist", "{type='lualist', texture='pic.png', size_x=0.5, size_y=0.5}", false},
        {"text", "{type='text', text='AAA', scale_x=0.5, scale_y=0.5}", false},
        // Particles and splashes are blended and never picked.
        {"fire", "{type='fire', emit_rate=100, billboard_flag=true}", false},
        {"water", "{type='water', swatch='pic.png'}", false},
        // Ripples draw only stencil, in the opaque pass.
        {"ripple", "{type='ripple', texture='pic.png', min_speed=0}", false},
    };
    std::set<std::string> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        covered.insert(c.word);
        ref<renderable> r = build(c.description);
        ASSERT_TRUE(r);
        EXPECT_EQ(printed.find("unknown renderable type"), std::string::npos) << printed;
        particle body;
        body.v = {6, 0, 0};
        r->update(&body, 0.1);
        for (int pass : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12}) draw(r, pass, &body);
        // The UI's sprite view draws with no body.
        draw(r, pass_opaque, nullptr);
        EXPECT_EQ(colour_pick_at(r, {0, 0, -0.5}), c.picked ? 401 : 0);
    }
    for (const std::string& word : renderable_type_words())
        EXPECT_TRUE(covered.count(word)) << "no row for the type word " << word;
}

}  // namespace
