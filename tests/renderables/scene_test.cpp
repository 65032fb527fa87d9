// Renderables drawn for real through the world's passes in an OpenGL window: which passes
// reach a sprite in an explore frame, picking by colour ID and by selection mode, compiled
// cubes, and that every pass and every drawer leaves the OpenGL state as it found it.
#include <GL/glew.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "probe_renderable.h"
#include "render/picking.h"
#include "render/resting_state.h"
#include "render/rstate.h"
#include "render/shadowmap.h"
#include "render/world_passes.h"
#include "renderables/compiled_lists.h"
#include "renderables/renderable_cube.h"
#include "renderables/renderable_physics.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "support/asset_bytes.h"
#include "support/asset_folder.h"
#include "support/gl_state_check.h"
#include "support/golden_picture.h"
#include "support/gl_window.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"
#include "world/world.h"
#include "render/screen_geometry.h"

namespace {

using v3 = vecco<double, 3>;

// Wraps a drawer and checks that it hands back the OpenGL state it was given.
class state_guard : public renderable {
  public:
    ref<renderable> inner;
    int checked = 0;
    explicit state_guard(ref<renderable> r) : inner(r) {}
    void update(particle* body, double dt) override { inner->update(body, dt); }
    void render(particle* body, rstate& rs) override {
        const gl_state found = gl_state_capture();
        inner->render(body, rs);
        EXPECT_TRUE(gl_state_equal(found, gl_state_capture())) << "drawer in pass " << rs.cur_pass;
        ++checked;
    }
    void compute_bounding_box(v3& min, v3& max) override { inner->compute_bounding_box(min, max); }
};

class scene : public gl_window {
  protected:
    lua_test_state L;
    ref<area> a;
    rstate rs;
    const gl_view view{0, 0, gl_window::width, gl_window::height};
    process_values values;

    void SetUp() override {
        gl_window::SetUp();
        use_test_probe_kind();
        values.keep(screen);
        screen.window_w = screen.view_w = width;
        screen.window_h = screen.view_h = height;
        screen.offset_x = screen.offset_y = 0;
        apply_resting_gl_state(view.x, view.y, view.w, view.h);
        values.set(shadows_flag, true);
        game::init_RN();
        testing::internal::CaptureStdout();
        cur_world = new world;
        cur_world->init(L);
        // The window is smaller than the world's own map; a map that fits it.
        cur_world->shadowmap_ref = mkref(new shadowmap);
        cur_world->shadowmap_ref->init(vecco<int, 2>(64, 64));
        cur_world->shadowmap_ref->set_light_direction(v3(0.6, 0, 0.8));
        a = mkref(new area);
        a->init(nullptr, "a", vecco<int, 2>(8, 8));
        cur_world->open_area(a);
        cur_world->set_cur_area("a");
        testing::internal::GetCapturedStdout();
        rs.set_camera(10, v3(4, 4, 0));
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        cur_world->close();
        delete cur_world;
        cur_world = nullptr;
        testing::internal::GetCapturedStdout();
        gl_window::TearDown();
    }
    ref<renderable> build(const std::string& description) {
        L.push(description);
        ref<renderable> made = generate_renderable(L);
        lua_pop(L, 1);
        EXPECT_TRUE(made) << description;
        return made;
    }
    ref<sprite> add(const std::string& name, int layer, bool pick, const ref<renderable>& r,
                    v3 p = v3(4, 4, 0)) {
        ref<sprite> s = generate_sprite(a.get(), name, p);
        a->add_sprite(s);
        s->set_layer(layer);
        s->set_pick(pick);
        s->set_renderable(r);
        return s;
    }
    void frame() {
        for (int pass : explore_passes_before_lenses) {
            cur_world->render(rs, renderpass(pass));
            EXPECT_TRUE(gl_state_rests(view)) << "after pass " << pass;
        }
        cur_world->render(rs, renderpass(explore_pass_after_lenses));
        EXPECT_TRUE(gl_state_rests(view)) << "after pass 8";
    }
    static std::vector<int> passes_of(const ref<renderable>& r) {
        std::vector<int> passes;
        for (const auto& call : as_probe(r)->renders) passes.push_back(call.pass);
        return passes;
    }
    // The pictures after the opaque and the transparent pass of a frame, the area's sprites
    // drawn in a sprite run, or else each sprite's renderable drawn outside any run, with the
    // shadow texturing switched around it as the area's sprites have it. `current`, if given,
    // gets the current normal, texture coordinate and colour after each of the two passes.
    std::vector<std::vector<rgba_pixel>> draw_scene_passes(
        const std::vector<ref<sprite>>& placed, bool in_run,
        std::vector<std::vector<float>>* current = nullptr) {
        const auto one_by_one = [&](rstate& r, int) {
            shadowmap* map = cur_world->shadowmap_ref.get();
            map->end_texture();
            r.disable_shadows();
            for (const ref<sprite>& s : placed) s->renderable_ref->render(s->body.get(), r);
            r.enable_shadows();
            map->begin_texture();
        };
        std::vector<std::vector<rgba_pixel>> shots;
        for (int pass : {10, 0, 1, 3}) {
            if (in_run || pass == pass_shadow_capture || pass == pass_clear) {
                cur_world->render(rs, renderpass(pass));
            } else {
                world_pass_drawers drawers;
                drawers.shadows = cur_world->shadowmap_ref.get();
                drawers.draw_area = one_by_one;
                drawers.begin_lighting = [](int, rstate& r) { cur_world->begin_lighting(r); };
                drawers.end_lighting = [] { cur_world->end_lighting(); };
                render_world_pass(rs, pass, drawers);
            }
            EXPECT_TRUE(gl_state_rests(view)) << "after pass " << pass;
            if (pass != pass_opaque && pass != pass_transparent) continue;
            shots.push_back(read_pixels(0, 0, width, height));
            if (!current) continue;
            float values[10];
            glGetFloatv(GL_CURRENT_NORMAL, values);
            glGetFloatv(GL_CURRENT_TEXTURE_COORDS, values + 3);
            glGetFloatv(GL_CURRENT_COLOR, values + 6);
            current->emplace_back(values, values + 10);
        }
        return shots;
    }
    // For each shot, how many pixels differ from the expected one.
    static std::vector<int> differing_pixels(const std::vector<std::vector<rgba_pixel>>& expected,
                                             const std::vector<std::vector<rgba_pixel>>& shots) {
        std::vector<int> differing;
        for (size_t shot = 0; shot < expected.size() && shot < shots.size(); ++shot) {
            int count = 0;
            for (size_t i = 0; i < expected[shot].size(); ++i)
                count += expected[shot][i] != shots[shot][i];
            differing.push_back(count);
        }
        return differing;
    }
};

const char* const cube_sprite =
    "{type='physics', shadow_alpha=1, receive_shadows_flag=true, base={type='cube', "
    "color='c08040'}}";

}  // namespace

TEST_F(scene, ExploreFrameOffersEachLayerItsPassesAndEveryDrawerRests) {
    ref<renderable> layer0 = build("{type='test_probe', min_x=-0.5, max_x=0.5}");
    ref<renderable> layer1 = build("{type='test_probe', min_x=-0.5, max_x=0.5}");
    add("zero", 0, true, layer0);
    add("one", 1, true, layer1);
    auto* guard = new state_guard(build(cube_sprite));
    add("cube", 0, true, mkref<renderable>(guard));
    auto* nested = new state_guard(build(
        "{type='physics', base={type='compile', base={type='transform', "
        "transform={data={{1,0,0,0},{0,1,0,0},{0,0,1,0},{0,0,-1,1}}}, base={type='billboard', "
        "base={type='union', renderables={{type='cube', radius_x=0.3, radius_y=0.3, "
        "radius_z=0.3, double_sided_flag=true}, {type='unbound', base={type='cube'}}}}}}}}"));
    add("nested", 0, false, mkref<renderable>(nested), v3(2, 3, 0));

    frame();
    as_probe(layer0)->renders.clear();
    as_probe(layer1)->renders.clear();
    frame();
    EXPECT_EQ(passes_of(layer0), (std::vector<int>{10, 1, 3}));
    EXPECT_EQ(passes_of(layer1), (std::vector<int>{3, 8}));
    EXPECT_EQ(guard->checked, 6);  // layer 0: passes 10, 1 and 3 in two frames
    EXPECT_EQ(nested->checked, 6);
    // The cube is in view and lit: its pixel is not the black of the cleared sky.
    EXPECT_NE(read_pixel(64, 64), (rgba_pixel{0, 0, 0, 0}));
}

TEST_F(scene, PickingFindsTheCubeByColourAndBySelection) {
    add("probe", 0, true, build("{type='test_probe', min_x=-0.5, max_x=0.5}"), v3(0, 0, 0));
    ref<sprite> cube = add("cube", 0, true, build(cube_sprite));
    frame();  // the pick pass culls with the scene's frustum
    auto render_pick = [&] { cur_world->render(rs, pass_pick); };
    auto render_mode = [](int mode) { return glRenderMode(static_cast<GLenum>(mode)); };
    const struct { int x, y; } mice[] = {{64, 64}, {60, 70}, {0, 0}, {127, 127}, {0, 127}};
    for (const auto& m : mice) {
        const bool hit = m.x > 20 && m.x < 100;
        const int colour_name = pick_colour_id(rs, render_pick, m.x, m.y);
        EXPECT_TRUE(gl_state_rests(view));
        EXPECT_EQ(a->get_pick_sprite(colour_name).get(), hit ? cube.get() : nullptr)
            << m.x << "," << m.y << " name " << colour_name;
        const int select_name = pick_select(rs, render_pick, render_mode, m.x, m.y);
        EXPECT_TRUE(gl_state_rests(view));
        EXPECT_EQ(a->get_pick_sprite(select_name).get(), hit ? cube.get() : nullptr)
            << m.x << "," << m.y << " name " << select_name;
    }
}

TEST_F(scene, CompiledCubeDrawsTheSamePixelsAsTheCube) {
    const char* cube = "{type='cube', color='4080c0', radius_x=1.5, normal_fudge=0.3}";
    ref<renderable> plain = build(cube);
    rs.set_camera(10, v3(0, 0, 0));
    ref<renderable> compiled = build(std::string("{type='compile', base=") + cube + "}");
    auto draw = [&](const ref<renderable>& r) {
        clear(0, 0, 0, 0);
        glPushMatrix();
        rs.cur_pass = pass_opaque;
        rs.gl_look();
        glEnable(GL_LIGHT0);
        r->render(nullptr, rs);
        glDisable(GL_LIGHT0);
        glPopMatrix();
        EXPECT_TRUE(gl_state_rests(view));
        return read_pixels(0, 0, width, height);
    };
    const std::vector<rgba_pixel> expected = draw(plain);
    EXPECT_NE(expected[64 * width + 64], (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(draw(compiled), expected);  // the recording pass
    EXPECT_EQ(draw(compiled), expected);  // the replay
}

TEST_F(scene, PhysicsPassTableWithARecordingChild) {
    const struct {
        const char* keys;
        std::vector<int> passes;
    } cases[] = {
        {"", {1, 8, 12}},
        {"transparent_flag=true,", {3}},
        {"shadow_alpha=0.4,", {1, 8, 10, 12}},
        {"shadow_alpha=0.4, transparent_flag=true,", {3, 10}},
        {"shadow_alpha=-1,", {1, 8, 12}},
    };
    particle body;
    body.p = v3(1, 2, 3);
    body.face_angle = 0;
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='physics', ") + c.keys +
                                  " base={type='test_probe', quad=true}}");
        ref<renderable>& child = dynamic_cast<renderable_physics*>(r.get())->base;
        for (int pass : {0, 1, 2, 3, 8, 10, 12, 7}) {
            rs.cur_pass = pass;
            r->render(&body, rs);
        }
        EXPECT_EQ(passes_of(child), c.passes) << c.keys;
        // Placed at the body; the body is handed on unchanged.
        for (const auto& call : as_probe(child)->renders) {
            EXPECT_EQ(call.body, &body);
            EXPECT_DOUBLE_EQ(call.modelview[12], 1);
            EXPECT_DOUBLE_EQ(call.modelview[13], 2);
            EXPECT_DOUBLE_EQ(call.modelview[14], 3);
        }
        // Without a body (the UI's sprite view) every pass draws, unplaced.
        as_probe(child)->renders.clear();
        rs.cur_pass = 7;
        r->render(nullptr, rs);
        ASSERT_EQ(as_probe(child)->renders.size(), 1u);
        EXPECT_DOUBLE_EQ(as_probe(child)->renders[0].modelview[12], 0);
    }
}

TEST_F(scene, PhysicsTurnsByTheBlendOfFixedAngleAndFacing) {
    particle body;
    body.face_angle = M_PI / 2;
    const struct {
        const char* keys;
        double angle;
    } cases[] = {
        {"", M_PI / 2},
        {"ignore_rotation_flag=true, fixed_face_angle=0.5, fixed_face_factor=0,", 0.5},
        {"ignore_rotation_flag=true, fixed_face_angle=0.5, fixed_face_factor=1,", M_PI / 2},
        {"ignore_position_flag=true,", M_PI / 2}};
    body.p = v3(5, 0, 0);
    for (const auto& c : cases) {
        ref<renderable> r = build(std::string("{type='physics', ") + c.keys +
                                  " base={type='test_probe', quad=true}}");
        rs.cur_pass = pass_opaque;
        r->render(&body, rs);
        const auto& call =
            as_probe(dynamic_cast<renderable_physics*>(r.get())->base)->renders.at(0);
        EXPECT_NEAR(std::atan2(call.modelview[1], call.modelview[0]), c.angle, 1e-6) << c.keys;
        EXPECT_DOUBLE_EQ(call.modelview[12],
                         std::string(c.keys).find("position") == std::string::npos ? 5 : 0);
    }
}

// A shadowed scene of receivers and non-receivers, opaque, transparent, textured, picture and
// overlay sprites: the pictures after each scene pass and of the colour-ID pick stay the
// same whatever way the passes set their state.
TEST_F(scene, ShadowedSceneDrawsItsGoldenPictures) {
    asset_folder assets;
    std::vector<uint8_t> checker, figure;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = ((x + y) % 2) ? 255 : 120;
            checker.insert(checker.end(), {v, v, 255, 255});
            const bool opaque = (x - 4) * (x - 4) + (y - 4) * (y - 4) < 12;
            figure.insert(figure.end(), {250, 200, 40, uint8_t(opaque ? 255 : 0)});
        }
    assets.write("checker.png", asset_bytes::png(8, 8, 6, checker));
    assets.write("figure.png", asset_bytes::png(8, 8, 6, figure));
    const std::string caster = "shadow_alpha=1, ", receiver = "receive_shadows_flag=true, ";
    const std::string both = caster + receiver;
    const struct {
        const char* name;
        int layer;
        bool pick;
        std::string physics_keys;  // "-": the description is the sprite's renderable itself
        const char* description;
        v3 at;
    } sprites[] = {
        // The floor receives and casts nothing; the light travels along +x and down.
        {"floor", 0, true, receiver,
         "{type='cube', radius_x=4, radius_y=4, radius_z=0.1, center_z=0.1, color='a0c080'}",
         v3(4, 4, 0)},
        {"caster receiver", 0, true, both,
         "{type='cube', radius_x=0.5, radius_y=0.5, center_z=-1, color='c08040', "
         "normal_fudge=0.2}",
         v3(2.5, 3, 0)},
        {"textured receiver", 0, true, both,
         "{type='cube', texture='checker.png', radius_x=0.4, radius_y=0.4, radius_z=0.4, "
         "center_z=-0.4, cube_texture_mode='random'}",
         v3(5, 2.5, 0)},
        // Non-receivers right after a receiver, one of them drawing its back faces.
        {"caster only", 0, false, caster,
         "{type='cube', radius_x=0.3, radius_y=0.6, radius_z=0.7, center_z=-0.7, "
         "color='4060c0'}",
         v3(3.5, 5, 0)},
        {"double sided", 0, true, "",
         "{type='cube', radius_x=0.4, radius_y=0.4, radius_z=0.2, center_z=-0.2, "
         "double_sided_flag=true, skip_faces={'top'}, color='e0e0e0'}",
         v3(5.5, 4.5, 0)},
        // The transparent pass's one receiver.
        {"glass receiver", 0, true, both + "transparent_flag=true, ",
         "{type='cube', radius_x=0.4, radius_y=0.4, radius_z=0.6, center_z=-0.6, "
         "color='40c0c080'}",
         v3(4, 4, 0)},
        {"figure receiver", 0, true, both,
         "{type='picture', texture='figure.png', billboard_flag=true, loft=0, scale_x=0.1, "
         "scale_y=0.15}",
         v3(3, 2, 0)},
        // A textured then an untextured receiver: unit 0 goes back to the shadow set-up.
        {"textured then", 0, true, both,
         "{type='cube', texture='checker.png', radius_x=0.3, radius_y=0.3, radius_z=0.3, "
         "center_z=-0.3, cube_texture_mode='random'}",
         v3(1.5, 5.5, 0)},
        {"untextured after", 0, true, both,
         "{type='cube', radius_x=0.3, radius_y=0.3, radius_z=0.5, center_z=-0.5, "
         "color='d0d040'}",
         v3(1.2, 6.5, 0)},
        // A picture (which switches unit 0's texturing itself) then a cube receiver.
        {"second figure", 0, true, both,
         "{type='picture', texture='figure.png', billboard_flag=true, loft=0, scale_x=0.08, "
         "scale_y=0.1}",
         v3(6.5, 6, 0)},
        {"cube after figure", 0, true, both,
         "{type='cube', radius_x=0.3, radius_y=0.3, radius_z=0.3, center_z=-0.3, "
         "color='e08080'}",
         v3(6.8, 5.2, 0)},
        // After a receiver: a cube that is the sprite's renderable itself, and a union of
        // a receiving physics beside a cube.
        {"bare cube", 0, true, "-",
         "{type='cube', radius_x=0.3, radius_y=0.3, radius_z=0.3, center_x=6.5, "
         "center_y=1.5, center_z=-0.3, color='80e0e0'}",
         v3(4, 4, 0)},
        {"union", 0, true, "-",
         "{type='union', renderables={{type='physics', receive_shadows_flag=true, "
         "base={type='cube', radius_x=0.25, radius_y=0.25, radius_z=0.6, center_z=-0.6, "
         "color='ffffff'}}, {type='cube', radius_x=0.2, radius_y=0.2, radius_z=0.2, "
         "center_x=1.5, center_y=1.5, center_z=-0.2, color='ff80ff'}}}",
         v3(2, 1, 0)},
        {"overlay", 1, false, "",
         "{type='cube', radius_x=0.2, radius_y=0.2, radius_z=0.2, center_z=-2, "
         "color='ff2020'}",
         v3(4.5, 3.5, 0)},
    };
    for (const auto& s : sprites)
        add(s.name, s.layer, s.pick,
            build(s.physics_keys == "-"
                      ? std::string(s.description)
                      : "{type='physics', " + s.physics_keys + " base=" + s.description + "}"),
            s.at);

    for (int round = 0; round < 2; ++round) {  // the second frame draws from compiled state
        const char* scene_passes[] = {"after pass 1", "after pass 3", "after pass 8"};
        int shot = 0;
        for (int pass : explore_passes_before_lenses) {
            cur_world->render(rs, renderpass(pass));
            ASSERT_TRUE(gl_state_rests(view)) << "after pass " << pass;
            if (pass == pass_opaque || pass == pass_transparent) {
                EXPECT_TRUE(matches_golden_picture(
                    std::string("shadowed_scene_pass") + (pass == pass_opaque ? "1" : "3"), width,
                    height, read_pixels(0, 0, width, height)))
                    << scene_passes[shot++];
            }
        }
        cur_world->render(rs, renderpass(explore_pass_after_lenses));
        ASSERT_TRUE(gl_state_rests(view));
        EXPECT_TRUE(matches_golden_picture("shadowed_scene_pass8", width, height,
                                           read_pixels(0, 0, width, height)));
        pick_colour_id(
            rs, [&] { cur_world->render(rs, pass_pick); }, 64, 64);
        ASSERT_TRUE(gl_state_rests(view));
        EXPECT_TRUE(matches_golden_picture("shadowed_scene_pick", width, height,
                                           read_pixels(0, 0, width, height)));
    }
}

// The shadow capture gathers the cubes that a physics places into one draw: the depth map it
// captures is the one that drawing each cube under its own matrix gives, and the cubes whose
// fragments the alpha test may drop, or whose back faces show, still draw one by one.
TEST_F(scene, GatheredShadowCaptureKeepsTheDepthOfCubesDrawnOneByOne) {
    asset_folder assets;
    std::vector<uint8_t> opaque, holed;
    for (int i = 0; i < 64; ++i) {
        opaque.insert(opaque.end(), {200, 120, 40, 255});
        holed.insert(holed.end(), {200, 120, 40, uint8_t(i % 3 ? 255 : 0)});
    }
    assets.write("opaque.png", asset_bytes::png(8, 8, 6, opaque));
    assets.write("holed.png", asset_bytes::png(8, 8, 6, holed));
    const struct {
        const char* cube_keys;
        const char* physics_keys;
        double angle;
        v3 at;
    } cubes[] = {
        // Gathered: plain, turned, opaquely textured, and placed without the body's position.
        {"color='c08040'", "", 0, v3(2, 2, 0)},
        {"color='c08040', radius_x=0.8, radius_y=0.2", "", 0.7, v3(5, 2.5, 0)},
        {"texture='opaque.png'", "", 2.1, v3(2.5, 5.5, 0)},
        {"center_x=6, center_y=6", "ignore_position_flag=true, ", -0.4, v3(1, 1, 0)},
        // Drawn one by one: texels the alpha test drops, a see-through colour, back faces.
        {"texture='holed.png', radius_z=1.5, center_z=-1.5", "", 0.3, v3(4, 4, 0)},
        {"color='40c0c000', radius_z=2, center_z=-2", "", 0, v3(6, 4, 0)},
        {"double_sided_flag=true, skip_faces={'top'}, center_z=-1", "", 1.2, v3(4, 6.5, 0)},
    };
    std::vector<ref<sprite>> placed;
    for (const auto& c : cubes) {
        ref<sprite> s = add("cube" + std::to_string(placed.size()), 0, false,
                            build(std::string("{type='physics', shadow_alpha=1, ") +
                                  c.physics_keys + "base={type='cube', radius_x=1, " +
                                  "radius_y=1, radius_z=1, center_z=-1, " + c.cube_keys + "}}"),
                            c.at);
        s->body->face_angle = c.angle;
        placed.push_back(s);
    }
    shadowmap& map = *cur_world->shadowmap_ref;
    map.init(vecco<int, 2>(width, height));  // the finest map the window holds
    const auto depth_map = [&] {
        std::vector<float> depth(size_t(map.size[0]) * map.size[1]);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(map.depth_texture->gl_name));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return depth;
    };
    cur_world->render(rs, pass_shadow_capture);
    ASSERT_TRUE(gl_state_rests(view));
    const std::vector<float> gathered = depth_map();

    // Each sprite's physics drawn outside a sprite run places its cube under its own matrix.
    rs.cur_pass = pass_shadow_capture;
    ASSERT_TRUE(map.begin_capture(rs));
    for (const ref<sprite>& s : placed) s->renderable_ref->render(s->body.get(), rs);
    map.end_capture();
    ASSERT_TRUE(gl_state_rests(view));
    const std::vector<float> one_by_one = depth_map();

    int covered = 0, differing = 0;
    float worst = 0;
    for (size_t i = 0; i < gathered.size(); ++i) {
        covered += one_by_one[i] < 1;
        differing += (gathered[i] < 1) != (one_by_one[i] < 1);
        worst = std::max(worst, std::abs(gathered[i] - one_by_one[i]));
    }
    EXPECT_GT(covered, 50);
    EXPECT_EQ(differing, 0);
    EXPECT_LT(worst, 1e-5f);
}

// Cubes drawn in a sprite run share one vertex buffer when their corners are the same, and
// leave the current normal and texture coordinate where drawing the cube's own list does.
TEST_F(scene, CubesOfTheSameCornersShareABufferAndLeaveTheListsCurrentValues) {
    const char* const turned = "{type='cube', radius_x=0.5, normal_fudge=0.3, seed=4}";
    ref<renderable> a1 = build(turned), a2 = build(turned),
                    other = build("{type='cube', radius_x=0.5, normal_fudge=0.3, seed=5}");
    auto* first = dynamic_cast<renderable_cube*>(a1.get());
    ASSERT_TRUE(first && first->arrays);
    EXPECT_EQ(first->arrays.get(), dynamic_cast<renderable_cube*>(a2.get())->arrays.get());
    EXPECT_NE(first->arrays.get(), dynamic_cast<renderable_cube*>(other.get())->arrays.get());
    // Every face skipped: nothing to share, and the list (empty) draws it.
    EXPECT_FALSE(dynamic_cast<renderable_cube*>(
                     build("{type='cube', skip_faces={'top','bottom','left','right','front',"
                           "'back'}}")
                         .get())
                     ->arrays);

    const auto current = [] {
        float normal[3], uv[4];
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, uv);
        return std::vector<float>{normal[0], normal[1], normal[2], uv[0], uv[1]};
    };
    const auto reset_current = [] {
        glNormal3f(0, 0, 1);
        glTexCoord2f(0, 0);
    };
    reset_current();
    call_list(first->list);
    const std::vector<float> after_list = current();
    apply_resting_gl_state(view.x, view.y, view.w, view.h);
    reset_current();
    EXPECT_NE(current(), after_list);
    add("cube", 0, true, build(std::string("{type='physics', base=") + turned + "}"));
    cur_world->render(rs, pass_opaque);
    EXPECT_TRUE(gl_state_rests(view));
    EXPECT_EQ(current(), after_list);
}

// Cubes that a physics places in a scene pass are gathered and drawn by one call for each
// stretch of like state: the pixels are those of drawing each cube under its own matrix,
// across texture and shadow switches, a cube that is not gathered between gathered ones,
// and see-through colours that blend in drawing order.
TEST_F(scene, GatheredSceneCubesDrawThePixelsOfCubesDrawnOneByOne) {
    asset_folder assets;
    std::vector<uint8_t> checker, stripes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint8_t v = ((x + y) % 2) ? 255 : 120;
            checker.insert(checker.end(), {v, v, 255, 255});
            stripes.insert(stripes.end(), {255, uint8_t(x % 2 ? 255 : 60), 60, 255});
        }
    assets.write("checker.png", asset_bytes::png(8, 8, 6, checker));
    assets.write("stripes.png", asset_bytes::png(8, 8, 6, stripes));
    const std::string receiver = "receive_shadows_flag=true, shadow_alpha=1, ";
    const struct {
        std::string physics_keys;
        const char* cube_keys;
        double angle;
        v3 at;
    } cubes[] = {
        {receiver, "radius_x=4, radius_y=4, radius_z=0.1, center_z=0.1, color='a0c080'", 0,
         v3(4, 4, 0)},
        {receiver, "color='c08040', center_z=-0.5, normal_fudge=0.3", 0.6, v3(2, 2, 0)},
        // A texture, another, the first again: each change draws what was gathered.
        {receiver, "texture='checker.png', radius_z=0.8, center_z=-0.8", 1.3, v3(5, 2.5, 0)},
        {receiver,
         "texture='stripes.png', radius_x=0.3, center_z=-0.5, "
         "cube_texture_mode='random'",
         -0.4, v3(2.5, 5.5, 0)},
        {receiver, "texture='checker.png', radius_y=0.3, center_z=-0.5", 2.2, v3(6, 5.5, 0)},
        // A cube drawn under its own matrix between gathered ones, then a non-receiver.
        {receiver, "double_sided_flag=true, skip_faces={'top'}, color='e0e0e0', center_z=-0.5", 0.3,
         v3(4, 6.5, 0)},
        {"shadow_alpha=1, ", "color='4060c0', radius_z=1.2, center_z=-1.2", 0.9, v3(3.5, 4, 0)},
        {receiver + "ignore_position_flag=true, ",
         "color='d0d040', center_x=6.5, center_y=1.5, radius_x=0.4, radius_y=0.4, "
         "center_z=-0.4",
         0.5, v3(1, 1, 0)},
        // See-through cubes of the transparent pass, overlapping, blended in order.
        {receiver + "transparent_flag=true, ", "color='40c0c080', center_z=-0.5", 0.2,
         v3(4.5, 4, 0)},
        {receiver + "transparent_flag=true, ", "color='ff404080', center_z=-0.7", -0.3,
         v3(4.8, 4.4, 0)},
    };
    std::vector<ref<sprite>> placed;
    for (const auto& c : cubes) {
        placed.push_back(add("cube" + std::to_string(placed.size()), 0, false,
                             build("{type='physics', " + c.physics_keys +
                                   "base={type='cube', radius_x=0.5, radius_y=0.5, "
                                   "radius_z=0.5, " +
                                   c.cube_keys + "}}"),
                             c.at));
        placed.back()->body->face_angle = c.angle;
    }
    draw_scene_passes(placed, true);  // the first frame compiles
    const auto expected = draw_scene_passes(placed, false);
    EXPECT_EQ(differing_pixels(expected, draw_scene_passes(placed, true)),
              (std::vector<int>{0, 0}));
    // The cubes are in view: the picture is not the cleared sky.
    EXPECT_NE(expected[1][64 * width + 64], (rgba_pixel{0, 0, 0, 0}));
}

// Pictures that a physics places in a scene pass keep blending, colour material and their
// texture on for the next sprite of the run, as cubes do: the pixels and the state the pass
// ends with are those of drawing each picture on its own, across textures, colours, turns,
// culling, shadow switches and cubes drawn from arrays between them.
TEST_F(scene, PicturesInARunDrawThePixelsOfPicturesDrawnOneByOne) {
    asset_folder assets;
    std::vector<uint8_t> figure, stripes;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool opaque = (x - 4) * (x - 4) + (y - 4) * (y - 4) < 12;
            figure.insert(figure.end(), {250, 200, 40, uint8_t(opaque ? 255 : 0)});
            stripes.insert(stripes.end(), {255, uint8_t(x % 2 ? 255 : 60), 60, 200});
        }
    assets.write("figure.png", asset_bytes::png(8, 8, 6, figure));
    assets.write("stripes.png", asset_bytes::png(8, 8, 6, stripes));
    const std::string receiver = "receive_shadows_flag=true, shadow_alpha=1, ";
    const std::string picture = "{type='picture', scale_x=0.1, scale_y=0.1, ";
    const struct {
        std::string physics_keys;
        std::string base;
        double angle;
        v3 at;
    } sprites[] = {
        {receiver,
         "{type='cube', radius_x=4, radius_y=4, radius_z=0.1, center_z=0.1, color='a0c080'}", 0,
         v3(4, 4, 0)},
        // The same texture twice, in two colours, unturned and turned.
        {receiver, picture + "texture='figure.png', color='ff8080'}", 0, v3(2, 2, 0)},
        {receiver, picture + "texture='figure.png', color='80ff80c0'}", 0.7, v3(3, 2, 0)},
        // Another texture, pulsing, then a non-receiver and one seen from behind.
        {receiver, picture + "texture='stripes.png', pulse_alpha_flag=true, pulse_alpha_rate=1}", 0,
         v3(5, 2, 0)},
        {"", picture + "texture='figure.png', loft=-1}", 1.9, v3(6, 3, 0)},
        {receiver, picture + "texture='stripes.png', reverse_winding_flag=true, nocull_flag=true}",
         0, v3(2, 5, 0)},
        // Cubes drawn from arrays and gathered around a picture, and a billboard after them.
        {receiver, "{type='cube', color='4060c0', radius_x=0.4, radius_y=0.4, center_z=-0.4}", 0.4,
         v3(4, 5.5, 0)},
        {receiver, picture + "texture='figure.png'}", 0, v3(4.5, 6, 0)},
        {receiver,
         "{type='cube', texture='stripes.png', double_sided_flag=true, radius_x=0.3, "
         "radius_y=0.3, center_z=-0.3}",
         0, v3(6, 6, 0)},
        // A cube that is the sprite's renderable itself leaves its arrays on for the next.
        {"-", "{type='cube', color='e08080', radius_x=0.3, radius_y=0.3, center_x=1, center_y=1}",
         0, v3(4, 4, 0)},
        {receiver, picture + "texture='figure.png', billboard_flag=true, loft=0}", 0,
         v3(6.5, 5, 0)},
        // The transparent pass's pictures.
        {receiver + "transparent_flag=true, ", picture + "texture='stripes.png', color='ffffff80'}",
         0.2, v3(4, 4, 0)},
        {"transparent_flag=true, ", picture + "texture='figure.png', loft=-0.8}", 0,
         v3(4.3, 4.2, 0)},
    };
    std::vector<ref<sprite>> placed;
    for (const auto& s : sprites) {
        placed.push_back(add("sprite" + std::to_string(placed.size()), 0, false,
                             build(s.physics_keys == "-" ? s.base
                                                         : "{type='physics', " + s.physics_keys +
                                                               "base=" + s.base + "}"),
                             s.at));
        placed.back()->body->face_angle = s.angle;
    }
    draw_scene_passes(placed, true);  // the first frame compiles
    std::vector<std::vector<float>> expected_current, run_current;
    const auto expected = draw_scene_passes(placed, false, &expected_current);
    EXPECT_EQ(differing_pixels(expected, draw_scene_passes(placed, true, &run_current)),
              (std::vector<int>{0, 0}));
    EXPECT_EQ(run_current, expected_current);
    // The pictures are in view: the opaque pass shows the figures' orange, and the
    // transparent pass changes what the opaque one drew.
    const auto orange = std::count_if(expected[0].begin(), expected[0].end(),
                                      [](rgba_pixel p) { return p.r > p.g && p.r > p.b + 80; });
    EXPECT_GT(orange, 20);
    EXPECT_GT(differing_pixels({expected[0]}, {expected[1]}), (std::vector<int>{0}));
}
