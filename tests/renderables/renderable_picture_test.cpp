// The picture renderable: its quad's size, orientation and alpha hole in a real window, the
// passes it draws in, picking, the opacity pulse and the bounding box.
#include "renderables/renderable_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "util/particle.h"

namespace {

const rgba_pixel black{0, 0, 0, 0};

bool reddish(const rgba_pixel& p) {
    return p.r > 40 && p.r > 2 * p.g;
}
bool greenish(const rgba_pixel& p) {
    return p.g > 40 && p.g > 2 * p.r;
}

class picture : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        // 64 x 32: left half red, right half green, the top-left 16 x 8 corner transparent.
        write_picture("pic.png", 64, 32, [](int x, int y) -> std::vector<uint8_t> {
            if (x < 16 && y < 8) return {255, 255, 255, 0};
            return x < 32 ? std::vector<uint8_t>{255, 0, 0, 255}
                          : std::vector<uint8_t>{0, 255, 0, 255};
        });
    }
    // 4 x 2 units: a texture pixel is 1/16 unit.
    ref<renderable> small(const std::string& keys = "") {
        return build("{type='picture', texture='pic.png', scale_x=1/16, scale_y=1/16, " + keys +
                     "}");
    }
};

TEST_F(picture, FlatQuadHasTheTexturesSizeOrientationAndHole) {
    ref<renderable> r = small();
    ASSERT_TRUE(r);
    EXPECT_EQ(printed, "");
    draw_scene(r);
    // Texture coordinate (0, 0) sits at the corner (-hw, -hh): the image's first row and
    // column. The hole (first 16 columns, first 8 rows) lets the black background through.
    EXPECT_EQ(pixel_at({-1.75, -0.8, -0.5}), black);
    EXPECT_TRUE(reddish(pixel_at({-1.5, 0.5, -0.5})));
    EXPECT_TRUE(reddish(pixel_at({-0.5, -0.8, -0.5})));
    EXPECT_TRUE(greenish(pixel_at({1, 0, -0.5})));
    EXPECT_EQ(pixel_at({0, 1.5, -0.5}), black);  // beyond hh
    EXPECT_EQ(pixel_at({2.5, 0, -0.5}), black);  // beyond hw
    EXPECT_DOUBLE_EQ(r->compute_bounding_radius(), std::sqrt(5.0));
}

TEST_F(picture, CornersAndBoxOfEachShape) {
    const struct {
        const char* keys;
        v3 c0, c2, box_min, box_max;
    } cases[] = {
        // Default scale: one texture pixel is one unit, lying at z = -0.5.
        {"", {-32, -16, -0.5}, {32, 16, -0.5}, {-32, -16, 0}, {32, 16, 0}},
        // The offset and loft move the quad but not the box.
        {"scale_x=1/32, scale_y=1/32, offset_x=1, offset_z=2, loft=0",
         {0, -0.5, 2},
         {2, 0.5, 2},
         {-1, -0.5, 0},
         {1, 0.5, 0}},
        // Upright: lower edge on z = loft, upper edge 2 hh above it.
        {"scale_x=1/32, scale_y=1/32, upright_flag=true, loft=0, fronting=3",
         {3, 1, -1},
         {3, -1, 0},
         {0, -1, -1},
         {0, 1, 0}},
        // Mirrored winding swaps c0 with c3 and c1 with c2.
        {"reverse_winding_flag=true", {-32, 16, -0.5}, {32, -16, -0.5}, {-32, -16, 0}, {32, 16, 0}},
    };
    for (const auto& c : cases) {
        ref<renderable> r =
            build(std::string("{type='picture', texture='pic.png', ") + c.keys + "}");
        auto* p = dynamic_cast<renderable_picture*>(r.get());
        ASSERT_NE(p, nullptr) << c.keys;
        EXPECT_EQ(p->corners[0], c.c0) << c.keys;
        EXPECT_EQ(p->corners[2], c.c2) << c.keys;
        v3 min, max;
        r->compute_bounding_box(min, max);
        EXPECT_EQ(min, c.box_min) << c.keys;
        EXPECT_EQ(max, c.box_max) << c.keys;
    }
}

TEST_F(picture, WithoutItsTextureItReportsOnceAndNeverDraws) {
    const struct {
        const char* description;
        const char* last_line;
    } cases[] = {
        {"{type='picture'}", "* renderable picture lua init fatal: texture not specified!\n"},
        {"{type='picture', texture=''}",
         "* renderable picture lua init fatal: texture not specified!\n"},
        // The loader reports the missing file first.
        {"{type='picture', texture='missing.png'}",
         "* renderable picture lua init fatal: couldn't load texture ``missing.png''\n"},
    };
    for (const auto& c : cases) {
        ref<renderable> r = build(c.description);
        ASSERT_TRUE(r);
        EXPECT_TRUE(printed.ends_with(c.last_line)) << printed;
        draw_scene(r);
        EXPECT_EQ(pixel_at({0, 0, -0.5}), black);
        EXPECT_EQ(r->compute_bounding_radius(), 0);
    }
}

TEST_F(picture, ShadowCasterDrawsOnlyInTheShadowCapture) {
    const struct {
        const char* keys;
        bool drawn_in_1_3_8, drawn_in_10;
    } cases[] = {
        {"", true, true},
        {"shadow_casting_flag=true", false, true},
    };
    for (const auto& c : cases) {
        ref<renderable> r = small(c.keys);
        draw_scene(r);
        EXPECT_EQ(greenish(pixel_at({1, 0, -0.5})), c.drawn_in_1_3_8) << c.keys;
        EXPECT_EQ(colour_pick_at(r, {1, 0, -0.5}) == 401, c.drawn_in_1_3_8) << c.keys;
        clear(0, 0, 0, 0);
        draw(r, pass_shadow_capture);
        EXPECT_EQ(greenish(pixel_at({1, 0, -0.5})), c.drawn_in_10) << c.keys;
    }
}

TEST_F(picture, ReversedWindingIsHiddenFromAboveUntilCullingIsOff) {
    draw_scene(small("reverse_winding_flag=true"));
    EXPECT_EQ(pixel_at({1, 0, -0.5}), black);
    draw_scene(small("reverse_winding_flag=true, nocull_flag=true"));
    // Mirrored along y: green stays on +x and the hole moves to the +y edge.
    EXPECT_TRUE(greenish(pixel_at({1, 0.5, -0.5})));
    EXPECT_TRUE(reddish(pixel_at({-1, 0.5, -0.5})));
    EXPECT_EQ(pixel_at({-1.75, 0.8, -0.5}), black);
}

TEST_F(picture, PickedWhereOpaqueByColourAndBySelection) {
    ref<renderable> r = small();
    draw_scene(r);
    EXPECT_EQ(colour_pick_at(r, {1, 0, -0.5}), 401);
    EXPECT_EQ(colour_pick_at(r, {-1.75, -0.8, -0.5}), 0);  // the alpha hole
    EXPECT_EQ(colour_pick_at(r, {3, 0, -0.5}), 0);
    EXPECT_EQ(select_pick_at(r, {1, 0, -0.5}), 401);
    EXPECT_EQ(select_pick_at(r, {3, 3, -0.5}), -1);
}

TEST_F(picture, BillboardFacesTheCameraWhateverItsOffset) {
    ref<renderable> r = small("billboard_flag=true, offset_x=50, fronting=50, loft=0");
    draw_scene(r);
    auto* p = dynamic_cast<renderable_picture*>(r.get());
    // Stands on the origin along the camera's right and up axes.
    const v3 expected_c1 = rs.right * 2.0 + rs.up * 2.0;
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(p->corners[1][a], expected_c1[a], 1e-9);
    EXPECT_NE(pixel_at(rs.up * 1.0), black);
}

// A billboard faces the camera in the frame it is drawn in: under physics that frame turns
// with the body's facing, so a body turned a quarter turn turns the picture a quarter turn
// about the vertical (seen from above, its west half goes), unless the physics ignores it.
TEST_F(picture, UnderPhysicsABillboardTurnsWithTheBodysFacing) {
    const std::string picture =
        "{type='picture', texture='pic.png', scale_x=1/16, scale_y=1/16, billboard_flag=true, "
        "loft=0}";
    const struct {
        const char* physics_keys;
        double face_angle;
        bool west_shown;
    } cases[] = {
        {"", 0, true},
        {"", std::numbers::pi / 2, false},
        {"ignore_rotation_flag=true,", std::numbers::pi / 2, true},
    };
    for (const auto& c : cases) {
        ref<renderable> r =
            build(std::string("{type='physics', ") + c.physics_keys + " base=" + picture + "}");
        particle body;
        body.face_angle = c.face_angle;
        draw_scene(r, &body);
        EXPECT_EQ(reddish(pixel_at({-1.5, -0.5, 0})), c.west_shown)
            << c.physics_keys << c.face_angle;
    }
}

TEST(picture_pulse, PhaseAndOpacityOverTime) {
    const double pi = std::numbers::pi;
    const struct {
        double rate, dt;
        int steps;
        double phase, factor;
    } cases[] = {
        {2 * pi, 0.25, 0, 0, 0},           // starts from alpha 0
        {2 * pi, 0.25, 2, pi, 1},          // half a second: full colour alpha
        {2 * pi, 0.25, 4, 0, 0},           // one second: back to 0 (wrapped)
        {-2 * pi, 0.25, 1, -pi / 2, 0.5},  // a negative rate keeps negative phases
        {1, INFINITY, 1, 0, 0},            // an infinite step starts over, never NaN
    };
    for (const auto& c : cases) {
        renderable_picture p;
        p.pulse_alpha_flag = true;
        p.pulse_alpha_rate = c.rate;
        for (int i = 0; i < c.steps; ++i) p.update(nullptr, c.dt);
        EXPECT_NEAR(p.pulse_phase, c.phase, 1e-9) << c.rate << " " << c.steps;
        EXPECT_NEAR(p.pulse_factor(), c.factor, 1e-9) << c.rate << " " << c.steps;
    }
}

}  // namespace
