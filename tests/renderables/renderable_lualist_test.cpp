// The lualist renderable: quads counted from the script's list at each draw, the list's
// changes between draws, entries that are not tables, a list past the bound, script errors
// while reading, and a renderable made inside a coroutine that is collected before it draws.
#include "renderables/renderable_lualist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "kind_scene.h"
#include "render/renderpass.h"
#include "support/golden_picture.h"
#include "util/lua_main_state.h"

namespace {

class lualist : public kind_scene {
  protected:
    void SetUp() override {
        kind_scene::SetUp();
        assets->write_png("dot.png", 4, 4, 255, 255, 255, 255);
    }
    renderable_lualist* lualist_of(const ref<renderable>& r) {
        return dynamic_cast<renderable_lualist*>(r.get());
    }
    // Draws the opaque pass and gives the entries read for it.
    size_t drawn(const ref<renderable>& r) {
        clear(0, 0, 0, 0);
        draw(r, pass_opaque);
        return lualist_of(r)->entries.size();
    }
};

TEST_F(lualist, CountsFollowTheScriptsList) {
    ref<renderable> r =
        build("{type='lualist', list_name='dots', texture='dot.png', size_x=0.5, size_y=0.25}");
    EXPECT_EQ(printed, "");
    const struct {
        const char* script;
        size_t count;
    } steps[] = {
        {"", 0},                              // no global table yet
        {"renderable_lualist = {}", 0},       // no list in it
        {"renderable_lualist.dots = {}", 0},  // an empty list
        {"renderable_lualist.dots = {{x=1}, {x=2, c='ff000080'}, {z=3}}", 3},
        {"renderable_lualist.dots[3] = nil", 2},  // shortened between draws
        {"renderable_lualist.dots[3] = {z=3}", 3},
    };
    for (const auto& s : steps) {
        ASSERT_TRUE(L.run(s.script));
        EXPECT_EQ(drawn(r), s.count) << s.script;
    }
    // An entry without "c" is white, one without "z" at z 0.
    const auto& e = lualist_of(r)->entries;
    EXPECT_EQ(e[0].color, (vecco<float, 4>(1, 1, 1, 1)));
    EXPECT_EQ(e[0].position, v3(1, 0, 0));
    EXPECT_EQ(e[1].color[3], 128 / 255.0f);
    EXPECT_EQ(e[2].position, v3(0, 0, 3));
}

TEST_F(lualist, DrawsAQuadOfItsSizeAroundEachEntry) {
    ASSERT_TRUE(L.run("renderable_lualist = {[''] = {{x=0, y=0}}}"));
    ref<renderable> r = build("{type='lualist', texture='dot.png', size_x=0.5, size_y=0.25}");
    draw_scene(r);
    EXPECT_NE(pixel_at({0.4, 0.2, 0}), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at({0.6, 0, 0}), (rgba_pixel{0, 0, 0, 0}));
    EXPECT_EQ(pixel_at({0, 0.35, 0}), (rgba_pixel{0, 0, 0, 0}));
}

TEST_F(lualist, BadEntriesAndScriptErrorsDrawWhatTheyCanAndRest) {
    ref<renderable> r = build("{type='lualist', list_name='l', texture='dot.png', size_x=1}");
    // Entries that are not tables are skipped; the report comes once.
    ASSERT_TRUE(L.run("renderable_lualist = {l = {{x=1}, 5, 'x', {x=2}}}"));
    testing::internal::CaptureStdout();
    EXPECT_EQ(drawn(r), 2u);
    EXPECT_EQ(drawn(r), 2u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "! renderable lualist render warning: entries of ``l'' that are not tables are "
              "skipped\n");
    // A metamethod that raises while the list is read: nothing drawn, the stack as it was.
    ASSERT_TRUE(
        L.run("renderable_lualist.l = {setmetatable({}, {__index = function() "
              "error('no field') end})}"));
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    EXPECT_EQ(drawn(r), 0u);
    const std::string report = testing::internal::GetCapturedStdout();
    EXPECT_NE(report.find("! renderable lualist render warning: "), std::string::npos) << report;
    EXPECT_NE(report.find("no field"), std::string::npos) << report;
    EXPECT_EQ(lua_gettop(L), top);
}

// A list one entry past the bound draws its first entries only, its last not, and says so the
// first time; a list at the bound draws whole and says nothing.
TEST_F(lualist, AListPastTheBoundDrawsItsFirstEntriesAndSaysSoOnce) {
    const int bound = renderable_lualist::max_entries;
    const struct {
        int length;
        const char* log;
    } cases[] = {
        {bound, ""},
        {bound + 1,
         "! renderable lualist render warning: list ``l'' of 65537 entries capped to "
         "65536\n"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.length);
        ref<renderable> r = build(
            "{type='lualist', list_name='l', texture='dot.png', size_x=0.5, "
            "size_y=0.5}");
        // Every entry at the origin but the last, which stands alone at x = 2.
        ASSERT_TRUE(L.run("local l = {} for i = 1, " + std::to_string(each.length) +
                          " do l[i] = {} end l[#l] = {x = 2} renderable_lualist = {l = l}"));
        testing::internal::CaptureStdout();
        for (int draws = 0; draws < 3; ++draws) {
            draw_scene(r);
            EXPECT_EQ(lualist_of(r)->entries.size(),
                      static_cast<size_t>(std::min(each.length, bound)));
            EXPECT_EQ(pixel_at({2, 0, 0}) != (rgba_pixel{0, 0, 0, 0}), each.length <= bound);
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), each.log);
    }
}

// Set by the Lua function make_lualist, which builds from whatever state calls it.
ref<renderable> made_in_script;

int make_lualist(lua_State* L) {
    made_in_script = generate_renderable(L);
    return 0;
}

TEST_F(lualist, MadeInsideACollectedCoroutineItStillDraws) {
    keep_main_lua_state(L);  // as the script host does when it starts
    lua_register(L, "make_lualist", make_lualist);
    ASSERT_TRUE(
        L.run("coroutine.wrap(function() make_lualist{type='lualist', list_name='dots',"
              " texture='dot.png', size_x=0.5} end)()\n"
              "collectgarbage('collect') collectgarbage('collect')\n"
              "renderable_lualist = {dots = {{x=1}, {x=2}}}"));
    ref<renderable> r = made_in_script;
    made_in_script.clear();
    ASSERT_TRUE(r);
    const int top = lua_gettop(L);
    EXPECT_EQ(drawn(r), 2u);
    EXPECT_EQ(drawn(r), 2u);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(lualist, AFailingReadIsReportedOnceUntilAReadSucceeds) {
    ref<renderable> r = build("{type='lualist', list_name='l', texture='dot.png', size_x=1}");
    const std::string failing =
        "renderable_lualist = {l = {setmetatable({}, {__index = function() error('no field')"
        " end})}}";
    const auto reports = [&](int draws) {
        testing::internal::CaptureStdout();
        for (int i = 0; i < draws; ++i) drawn(r);
        const std::string log = testing::internal::GetCapturedStdout();
        int count = 0;
        for (size_t at = log.find("no field"); at != std::string::npos;
             at = log.find("no field", at + 1))
            ++count;
        return count;
    };
    ASSERT_TRUE(L.run(failing));
    EXPECT_EQ(reports(5), 1);
    EXPECT_EQ(reports(5), 0);
    ASSERT_TRUE(L.run("renderable_lualist = {l = {{x=1}}}"));
    EXPECT_EQ(drawn(r), 1u);
    ASSERT_TRUE(L.run(failing));
    EXPECT_EQ(reports(3), 1);
}

TEST_F(lualist, WithoutItsTextureItNeverReadsTheList) {
    ref<renderable> r = build("{type='lualist', texture='none.png'}");
    EXPECT_TRUE(printed.ends_with(
        "! renderable lualist lua init warning: body texture ``none.png'' not found\n"))
        << printed;
    ASSERT_TRUE(L.run("renderable_lualist = {[''] = {{}}}"));
    EXPECT_EQ(drawn(r), 0u);
    // Nor in the pick pass.
    ref<renderable> textured = build("{type='lualist', texture='dot.png'}");
    draw(textured, pass_pick);
    EXPECT_EQ(lualist_of(textured)->entries.size(), 0u);
}

// Entries of several colours, some translucent, at several depths, on a texture whose texels
// all differ: the same picture pixel for pixel. The next drawer finds the last entry's colour
// current and, through colour material, as the material, and the last corner's texture
// coordinate current, as the entries given one by one left them.
TEST_F(lualist, EntriesDrawTheSamePictureAndLeaveTheLastColourAndCornerCurrent) {
    write_picture("texels.png", 4, 4, [](int x, int y) {
        return std::vector<uint8_t>{uint8_t(60 * x), uint8_t(255 - 50 * y), uint8_t(90 + 40 * x),
                                    uint8_t(100 + 40 * y)};
    });
    ASSERT_TRUE(
        L.run("renderable_lualist = {l = {{x=-2, y=-1.5, c='ff8040'}, {x=-0.5, y=1, z=-0.5, "
              "c='40ff80c0'}, {x=1, y=-1}, {x=2.2, y=0.5, z=-1, c='8080ff80'}, {x=0.3, y=0.2, "
              "c='20c0ffe0'}}}"));
    ref<renderable> r =
        build("{type='lualist', list_name='l', texture='texels.png', size_x=0.9, size_y=0.6}");
    draw_scene(r);
    EXPECT_TRUE(
        matches_golden_picture("lualist_entries", width, height, read_pixels(0, 0, width, height)));
    leave_material(0.1f, 0.2f, 0.3f);
    glTexCoord2f(5, 6);
    draw(r, pass_opaque);
    GLfloat diffuse[4], colour[4], uv[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, uv);
    const vecco<float, 4> last = lualist_of(r)->entries.back().color;
    GLfloat ambient[4];
    glGetMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(diffuse[k], last[k]) << k;
        EXPECT_EQ(ambient[k], last[k]) << k;
        EXPECT_EQ(colour[k], last[k]) << k;
    }
    EXPECT_EQ(uv[0], 1);
    EXPECT_EQ(uv[1], 0);
}

}  // namespace
