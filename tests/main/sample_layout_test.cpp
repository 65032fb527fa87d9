// The sample game's screens laid out on the smallest desktop, 800 x 600 (the UI desktop of an
// 800 x 600 window): the sample's own UI scripts run in a real Lua state over UI contexts of
// that size, and the rectangles the toolkit lays out are read back.
#include <gtest/gtest.h>

#include <string>

#include "ui_fixture.h"

namespace {

struct rect {
    double x, y, w, h;
};

void PrintTo(const rect& r, std::ostream* os) {
    *os << "(" << r.x << ", " << r.y << ") " << r.w << " x " << r.h;
}

bool inside(const rect& in, const rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
           in.y + in.h <= out.y + out.h;
}

// Rectangles that only touch along an edge do not overlap.
bool overlap(const rect& a, const rect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class sample_layout : public ::testing::Test {
  protected:
    // Runs the sample's scripts ui_init.lua and the named ones in the harness's state.
    void load(ui_harness& ui, const std::vector<std::string>& scripts) {
        for (const std::string& script : scripts)
            ASSERT_TRUE(
                ui.lua.run("dofile('" OSSAWAY_SOURCE_DIR "/sample/game/" + script + ".lua')"))
                << script;
    }
    // The element's rectangle as laid out in the context.
    static rect of(ui_harness& ui, const std::string& context, const std::string& element) {
        const std::string properties = context + ".get_properties('" + element + "')";
        EXPECT_EQ(ui.text(properties + " ~= nil"), "true") << element;
        return {ui.number(properties + ".x"), ui.number(properties + ".y"),
                ui.number(properties + ".w"), ui.number(properties + ".h")};
    }
    const rect window{0, 0, 800, 600};
};

// The inventory panel in the bottom right corner and the help line with the story text
// above it in the bottom left stay inside the window and clear of one another, and the
// panel holds its grid of slots with the same room on every side: a wider room on one
// side reads as a column or row cut off by the window's edge.
TEST_F(sample_layout, TheInventoryAndTheHelpLineFitTheWindowApart) {
    ui_harness ui(800, 600, "explore_dt");
    load(ui, {"ui_init", "explore_ui"});
    ui.run(
        "session_data = {player_name = 'Wanderer'} explore_ui.open('meadow')"
        " explore_ui.tell('Beyond the <c title>east edge<c> the trees of a wood stand dark"
        " and close.') explore_ui.update(0)");
    ui.update();
    const rect panel = of(ui, "explore_dt", "inventory"), help = of(ui, "explore_dt", "help"),
               told = of(ui, "explore_dt", "told");
    for (const rect& r : {panel, help, told})
        EXPECT_TRUE(inside(r, window)) << testing::PrintToString(r);
    EXPECT_FALSE(overlap(panel, help))
        << testing::PrintToString(panel) << testing::PrintToString(help);
    EXPECT_FALSE(overlap(panel, told))
        << testing::PrintToString(panel) << testing::PrintToString(told);

    const rect first = of(ui, "explore_dt", "slot1"), last = of(ui, "explore_dt", "slot6");
    for (int slot = 1; slot <= 6; ++slot)
        EXPECT_TRUE(inside(of(ui, "explore_dt", "slot" + std::to_string(slot)), panel)) << slot;
    const double left = first.x - panel.x, right = panel.x + panel.w - (last.x + last.w);
    const double top = first.y - panel.y, bottom = panel.y + panel.h - (last.y + last.h);
    EXPECT_GT(left, 0);
    EXPECT_EQ(right, left);
    EXPECT_EQ(top, left);
    EXPECT_EQ(bottom, left);
}

// The name box drops what is typed past its limit without a sign, though the box has room
// for more: the label above it names the limit, the one the box keeps to.
TEST_F(sample_layout, TheNameBoxLabelNamesTheLimitTheBoxKeeps) {
    ui_harness ui(800, 600, "title_dt");
    load(ui, {"ui_init", "title_ui"});
    // The label's text as the title makes it; the engine's save slots and music stand still.
    ui.run(
        "labels = {} local text = game_ui.text"
        " function game_ui.text(c, name, t, ...) labels[name] = t return text(c, name, t, ...) end"
        " function get_saveslots() return {} end function push_song() end title_ui.open()");
    ui.update();
    EXPECT_TRUE(inside(of(ui, "title_dt", "name_label"), window));
    for (int typed = 0; typed < 30; ++typed) {
        SDL_Event key = sdl_key(true, SDLK_x);
        key.key.keysym.unicode = 'x';
        ui.offer(key);
    }
    ui.update();
    const std::string kept = ui.text("title_dt.name.text");
    EXPECT_EQ(ui.text("labels.name_label"),
              "Your name, up to " + std::to_string(kept.size()) + " characters (then Return):")
        << kept;
    EXPECT_LT(kept.size(), std::string("Wanderer").size() + 30);
}

}  // namespace
