// The lualist renderable: quads counted from the script's list at each draw, the list's
// changes between draws, entries that are not tables, and script errors while reading.
#include "renderables/renderable_lualist.h"

#include <gtest/gtest.h>

#include "kind_scene.h"
#include "render/renderpass.h"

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

}  // namespace
