// What the Lua guide says about where things are drawn, checked by drawing them for real:
// only a physics wrapper places a sprite's look at the sprite.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "guide_text.h"
#include "kind_scene.h"
#include "util/particle.h"

using testing::HasSubstr;

namespace {

class guide_drawing : public kind_scene {};

bool lit(const rgba_pixel& p) {
    return p.r + p.g + p.b > 0;
}

// A sprite two tiles east of the area's corner: its bare cube is drawn at the corner.
TEST_F(guide_drawing, OnlyAPhysicsWrapperDrawsALookAtItsSprite) {
    const std::string cube = "{type='cube', radius_x=0.5, radius_y=0.5, radius_z=0.5}";
    const struct {
        std::string description;
        bool at_sprite;
    } cases[] = {
        {cube, false},
        {"{type='physics', base=" + cube + "}", true},
    };
    const v3 sprite(2.5, 0, -0.5), corner(0, 0, -0.5);
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        particle body;
        body.p = body.prev_p = {2.5, 0, 0};
        draw_scene(build(each.description), &body);
        EXPECT_EQ(lit(pixel_at(sprite)), each.at_sprite);
        EXPECT_EQ(lit(pixel_at(corner)), !each.at_sprite);
    }
    EXPECT_THAT(folded_section("### Sprites"),
                HasSubstr("(a bare `cube` or `picture`) is drawn at the area's tile (0, 0)"));
}

}  // namespace
