// What the Lua guide says about drawing the UI, checked against the toolkit: a UI context
// drawn in a real OpenGL window at one pixel per desktop unit, its pixels read back (where a
// text stands in its element, which looks "alpha" hides, the first frame of a move element
// and of the guide's slider, the order of elements at one depth), and the desktop's size in
// the running game at several window sizes, and the first frame a screenshot can show.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "driven_game.h"
#include "guide_text.h"
#include "nisk/color.h"
#include "nisk/font.h"
#include "support/asset_folder.h"
#include "support/gl_window.h"
#include "support/temp_folder.h"
#include "ui_fixture.h"

using testing::HasSubstr;

namespace {

const std::string ui_table = "## The UI table `ui`";

// The desktop covers the whole window, one pixel per unit; "white.png" is one white picture.
class guide_ui_pixels : public gl_window {
  protected:
    void SetUp() override {
        gl_window::SetUp();
        assets = std::make_unique<asset_folder>();
        assets->write_png("white.png", 2, 2, 255, 255, 255, 255);
        ui = std::make_unique<ui_harness>(width, height);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    void TearDown() override {
        ui.reset();
        nisk::clear_fonts();
        assets.reset();
        glBlendFunc(GL_ONE, GL_ZERO);
        gl_window::TearDown();
    }
    // One update of the context, then the frame it draws.
    void update_and_draw() {
        ui->update();
        clear(0, 0, 0, 1);
        ui->ctx->render();
    }
    // The pixel at desktop (x, y): the desktop's y grows downward from the top row.
    static rgba_pixel at(int x, int y) { return read_pixel(x, height - 1 - y); }
    static bool lit(int x, int y) {
        const rgba_pixel p = at(x, y);
        return p.r + p.g + p.b > 96;
    }
    // An element of the look, hung on the desktop's top-left corner.
    void add_icon(const std::string& name, int w, int h, const std::string& look) {
        ui->run("test_dt.add_element('" + name + "', " + std::to_string(w) + ", " +
                std::to_string(h) + ", {type = 'icon', renderable = " + look +
                "}) test_dt.hang_desktop(ui.a_ul, ui.f_none, '" + name + "')");
    }

    std::unique_ptr<asset_folder> assets;
    std::unique_ptr<ui_harness> ui;
};

// A 40-unit text in a 90-unit element, in a font laid out as the starter game's: its baseline
// lies on the element's bottom edge, so the glyphs hang a quarter of their height below the
// element; offset_y grows downward, and the guide's offset centres the text in the element.
TEST_F(guide_ui_pixels, ATextStandsOnItsElementsBottomEdgeAndANegativeOffsetLiftsIt) {
    ui->run(
        "ui.register_font('simple', {texture = 'white.png', pixelsize = 16, glyph_65 ="
        " {texcoord_x = 0, texcoord_y = 0, size_x = 1 / 16, size_y = 1 / 16, bearing_x = 0,"
        " bearing_y = 12 / 256, advance = 9 / 256}})");
    const struct {
        const char* why;
        int offset_y;
        int top, bottom;  // the first and the last row the glyph covers
    } cases[] = {
        {"no offset: three quarters above the bottom edge, a quarter below", 0, 60, 99},
        {"offset_y = -scale_y / 4: the glyph's cell just inside the element", -10, 50, 89},
        {"offset_y = scale_y / 4 - h / 2: centred in the element", 10 - 45, 25, 64},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        add_icon("banner", 100, 90,
                 "{type = 'text', font = 'simple', text = 'A', scale_x = 40, scale_y = 40,"
                 " offset_y = " +
                     std::to_string(each.offset_y) + "}");
        update_and_draw();
        EXPECT_FALSE(lit(20, each.top - 1));
        EXPECT_TRUE(lit(20, each.top));
        EXPECT_TRUE(lit(20, each.bottom));
        EXPECT_FALSE(lit(20, each.bottom + 1));
        ui->run("test_dt.del_element('banner')");
    }
    const std::string text = folded_section("#### `text`");
    EXPECT_THAT(text, HasSubstr("its baseline on the element's bottom edge"));
    EXPECT_THAT(text, HasSubstr("a quarter of scale_y below"));
    EXPECT_THAT(text, HasSubstr("offset_y = scale_y / 4 - h / 2"));
    EXPECT_THAT(folded_section(ui_table),
                HasSubstr("a negative y of an offset (\"offset_y\", \"move_offset_y\", "
                          "\"out_offset_y\") is up"));
}

// {alpha = 0} hides an icon picture, also inside a union, but a union hands it on to its
// boxes too, which take no controls: a box goes only with its element.
TEST_F(guide_ui_pixels, AlphaHidesIconPicturesButNoBoxes) {
    const std::string box = "{type = 'box', color = 'ffffffff'}";
    const std::string picture = "{type = 'icon', icon_texture = 'white.png'}";
    const struct {
        std::string look;
        const char* change;
        bool drawn_after;
    } cases[] = {
        {picture, "test_dt.control('e', {alpha = 0})", false},
        {"{type = 'union', renderables = {" + picture + "}}", "test_dt.control('e', {alpha = 0})",
         false},
        {"{type = 'union', renderables = {" + box + ", " + box + "}}",
         "test_dt.control('e', {alpha = 0})", true},
        {box, "test_dt.control('e', {alpha = 0})", true},
        {"{type = 'union', renderables = {" + box + "}}", "test_dt.del_element('e')", false},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.look + " " + each.change);
        add_icon("e", 32, 32, each.look);
        update_and_draw();
        EXPECT_TRUE(lit(16, 16));
        ui->run(each.change);
        update_and_draw();
        EXPECT_EQ(lit(16, 16), each.drawn_after);
        ui->run("test_dt.del_element('e')");
        ui->update();
    }
    const std::string elements = folded_section("### UI elements (`add_element`)");
    EXPECT_THAT(elements, HasSubstr("a `union` hands the control to each of its looks"));
    EXPECT_THAT(elements, HasSubstr("`{alpha = 0}` on a union of boxes leaves them drawn"));
    EXPECT_THAT(elements, HasSubstr("delete its element to hide it"));
}

// A move element takes its shift at its update, after the layout: what it carries is drawn
// unshifted in the update that applies its first control, unless it is hung an update later.
TEST_F(guide_ui_pixels, AMoveElementShowsItsShiftOneUpdateLate) {
    const std::string carrier =
        "test_dt.add_element('carrier', 1, 1, {type = 'move'})"
        " test_dt.hang_desktop(ui.a_ul, ui.f_none, 'carrier')"
        " test_dt.control('carrier', {move = 1, move_offset_x = 60, move_offset_y = 40})";
    const std::string knob =
        "test_dt.add_element('knob', 8, 8, {type = 'icon', renderable = {type = 'box',"
        " color = 'ffffffff'}}) test_dt.hang('knob', ui.a_ul, ui.f_none, 'carrier')";
    const struct {
        const char* why;
        bool knob_an_update_later;
        bool first_frame_shifted;
    } cases[] = {
        {"the knob queued with the carrier", false, false},
        {"the knob hung an update after the carrier's control", true, true},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        if (each.knob_an_update_later) {
            ui->run(carrier);
            update_and_draw();
            ui->run(knob);
        } else {
            ui->run(carrier + " " + knob);
        }
        update_and_draw();
        EXPECT_EQ(lit(64, 44), each.first_frame_shifted);
        EXPECT_EQ(lit(4, 4), !each.first_frame_shifted);
        update_and_draw();
        EXPECT_TRUE(lit(64, 44));
        EXPECT_FALSE(lit(4, 4));
        ui->run("test_dt.del_element('carrier')");
        ui->update();
    }
    const std::string moves = folded_section("#### `icon`, `slide`, `dragarea`, `move`");
    EXPECT_THAT(moves, HasSubstr("drawn at its unshifted place for one frame"));
    EXPECT_THAT(moves, HasSubstr("hang what it carries on it one update after"));
}

// The guide's slider, run as the title mode runs it (the context's update, then
// title_ui.update) with a frame drawn after every update: the knob stands at the value 0.5,
// the track's middle, from the first frame that shows it, and never at the track's left end.
// The desktop is twice the window's width, two units a pixel across, so both places are seen.
TEST_F(guide_ui_pixels, TheSlidersKnobIsDrawnInItsPlaceFromItsFirstFrame) {
    const std::string example = example_after("#### `icon`, `slide`, `dragarea`, `move`");
    ASSERT_THAT(example, HasSubstr("function slider.update()"));
    ui.reset();
    ui = std::make_unique<ui_harness>(2 * width, height, "title_dt");
    ui->run(example);
    // In pixels: the track's middle, and its left end (28 units in, where the carrier stands).
    const int middle = width / 2, left_end = (2 * width - 200) / 2 / 2;
    const int above_track = height / 2 - 10;  // the knob is 24 high, the track 16
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        ui->update();
        ui->run("slider.update()");
        clear(0, 0, 0, 1);
        ui->ctx->render();
        EXPECT_FALSE(lit(left_end, above_track));
        // The knob queued by the first title_ui.update is added at the second update.
        EXPECT_EQ(lit(middle, above_track), frame >= 2);
    }
}

// What hangs on an element, and a sibling of a greater "z_offset", is drawn in front
// whatever the order of the adds; siblings at one depth keep no order: in a context of more
// than 16 elements, a line added after the panel it stands on changes places with it at
// every update.
TEST_F(guide_ui_pixels, OnlyDepthOrdersTheDrawing) {
    const struct {
        const char* why;
        bool line_first;
        const char* line_keys;
        const char* hang;
        bool line_always_in_front;  // otherwise it is in front after one update of two
    } cases[] = {
        {"the line hung on the panel", true, "",
         "test_dt.hang('line', ui.a_ul, ui.f_none, 'panel')", true},
        {"the line a sibling of a greater z_offset", true, ", z_offset = 1",
         "test_dt.hang_desktop(ui.a_ul, ui.f_none, 'line')", true},
        {"siblings at one depth", false, "", "test_dt.hang_desktop(ui.a_ul, ui.f_none, 'line')",
         false},
    };
    const int others = 15;
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        for (int i = 0; i < others; ++i)
            add_icon("other" + std::to_string(i), 1, 1, "{type = 'none'}");
        const std::string line =
            "test_dt.add_element('line', 32, 32, {type = 'icon', renderable = {type = 'box',"
            " color = '00ff00ff'}" +
            std::string(each.line_keys) + "})";
        if (each.line_first) ui->run(line);
        add_icon("panel", 64, 64, "{type = 'box', color = 'ff0000ff'}");
        if (!each.line_first) ui->run(line);
        ui->run(each.hang);
        int in_front = 0;
        for (int update = 0; update < 2; ++update) {
            update_and_draw();
            EXPECT_NE(at(16, 16).g > 128, at(16, 16).r > 128);
            in_front += at(16, 16).g > 128;
        }
        EXPECT_EQ(in_front, each.line_always_in_front ? 2 : 1);
        for (int i = 0; i < others; ++i)
            ui->run("test_dt.del_element('other" + std::to_string(i) + "')");
        ui->run("test_dt.del_element('line') test_dt.del_element('panel')");
        ui->update();
    }
    const std::string elements = folded_section("### UI elements (`add_element`)");
    EXPECT_THAT(elements, HasSubstr("lies one unit plus its \"z_offset\" in front of"));
    EXPECT_THAT(elements, HasSubstr("are drawn in no set order"));
    EXPECT_THAT(elements, HasSubstr("more than 16 elements"));
}

// The guide's row of cards in cells that draw nothing: 60 wide, 20 apart, 10 from the edge.
TEST_F(guide_ui_pixels, TheRowOfCardsStandsInItsCellsWithItsGaps) {
    ui.reset();
    ui = std::make_unique<ui_harness>(width, height, "title_dt");
    ui->run(example_after(ui_table));
    update_and_draw();
    update_and_draw();
    // The window shows the first card whole and the second's left edge.
    const int middle = height / 2;
    EXPECT_FALSE(lit(9, middle));
    EXPECT_TRUE(lit(10, middle));
    EXPECT_TRUE(lit(69, middle));
    EXPECT_FALSE(lit(70, middle));
    EXPECT_FALSE(lit(89, middle));
    EXPECT_TRUE(lit(90, middle));
    for (int card = 1; card <= 3; ++card) {
        SCOPED_TRACE(card);
        const std::string name = "'card" + std::to_string(card) + "'";
        EXPECT_EQ(ui->number("title_dt.get_properties(" + name + ").x"), 10 + 80 * (card - 1));
        EXPECT_EQ(ui->number("title_dt.get_properties(" + name + ").w"), 60);
    }
    EXPECT_THAT(folded_section(ui_table), HasSubstr("Hanging takes no offsets"));
}

// A dragged card keeps its depth: carried over a card of a greater depth it passes under it,
// and a control with a new "z_offset" changes nothing.
TEST_F(guide_ui_pixels, ADraggedElementPassesUnderTheElementsInFrontOfIt) {
    ui->run(
        "test_dt.add_element('card', 40, 40, {type = 'icon', draggable = true, renderable ="
        " {type = 'box', color = 'ff0000ff'}}) test_dt.hang_desktop(ui.a_ul, ui.f_none, 'card')"
        " test_dt.add_element('front', 40, 40, {type = 'icon', z_offset = 1, renderable ="
        " {type = 'box', color = '00ff00ff'}}) test_dt.hang_desktop(ui.a_ur, ui.f_none,"
        " 'front')");
    update_and_draw();
    const int front_x = width - 20;
    for (const char* change : {"", "test_dt.control('card', {z_offset = 5})"}) {
        SCOPED_TRACE(change);
        ui->run(change);
        ui->move(20, 20);
        ui->offer(sdl_button(true));
        // Past the drag threshold, then onto the front card.
        ui->move(30, 20);
        ui->move(front_x, 20);
        update_and_draw();
        EXPECT_EQ(ui->text("test_dt.get_properties().drag_element"), "card");
        EXPECT_GT(at(front_x, 20).g, 128);
        EXPECT_LT(at(front_x, 20).r, 128);
        ui->offer(sdl_button(false));
        update_and_draw();
    }
    const std::string elements = folded_section("### UI elements (`add_element`)");
    EXPECT_THAT(elements, HasSubstr("A dragged element keeps its depth"));
    EXPECT_THAT(elements, HasSubstr("\"z_offset\" is read when the element is made"));
}

// clickdown comes to the drag area under the press; clickup to every drag area at every left
// release, the pressed one or not, and to none when the press became a drag.
TEST_F(guide_ui_pixels, ClickupComesToEveryDragAreaAndToNoneAfterADrag) {
    ui->run(
        "heard = {} for _, name in ipairs({'left', 'right'}) do"
        " local area = test_dt.add_element(name, 100, 100, {type = 'dragarea'})"
        " area.clickdown = function() heard[#heard + 1] = 'down ' .. name end"
        " area.clickup = function() heard[#heard + 1] = 'up ' .. name end end"
        " test_dt.hang_desktop(ui.a_ul, ui.f_none, 'left')"
        " test_dt.hang_desktop(ui.a_ur, ui.f_none, 'right')"
        " test_dt.add_element('card', 20, 20, {type = 'icon', z_offset = 1, draggable = true,"
        " renderable = {type = 'none'}}) test_dt.hang_desktop(ui.a_ul, ui.f_none, 'card')");
    ui->update();
    const struct {
        const char* why;
        std::vector<std::pair<int, int>> moves;  // after the press
        const char* heard;
    } cases[] = {
        {"a click on the left area's card", {}, "down left, up left, up right"},
        {"a press moved less than the threshold", {{13, 10}}, "down left, up left, up right"},
        {"a drag of the card", {{30, 10}, {60, 60}}, "down left"},
        {"a press outside both", {}, "up left, up right"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.why);
        ui->move(each.heard[0] == 'u' ? 400 : 10, 10);
        ui->offer(sdl_button(true));
        for (const auto& [x, y] : each.moves) ui->move(x, y);
        ui->offer(sdl_button(false));
        // The callbacks run at the context's next update.
        ui->update();
        ui->update();
        // Areas at one depth are offered the release in no set order.
        EXPECT_EQ(ui->text("(function() table.sort(heard) return table.concat(heard, ', ') end)()"),
                  each.heard);
        ui->run("heard = {}");
    }
    const std::string callbacks = folded_section("## Callbacks the engine calls");
    EXPECT_THAT(callbacks, HasSubstr("`clickup` comes to every drag area of the context at every "
                                     "left release"));
    EXPECT_THAT(callbacks, HasSubstr("and to none when the press became a drag"));
}

// The starter game of tools/new-game.sh draws its own pointer where the mouse is, on its title
// and in play, and follows the mouse; it is never drawn in the desktop's corner on the way.
TEST_F(guide_ui_pixels, TheStarterGameDrawsAPointerWhereTheMouseIs) {
    const std::string starter = OSSAWAY_SOURCE_DIR "/docs/tutorial/starter/game/";
    std::filesystem::create_directories("data/font");
    std::filesystem::copy_file(OSSAWAY_SOURCE_DIR "/sample/data/font/simple.png",
                               "data/font/simple.png");
    const struct {
        const char* context;
        const char* script;
        const char* open;
        const char* update;
        bool ui_first;  // the mode's UI updates before its script
    } modes[] = {
        {"title_dt", "title_ui.lua", "title_ui.open()", "title_ui.update(0)", true},
        {"explore_dt", "explore.lua", "explore.open()", "explore.update(0)", false},
    };
    // The lit pixels of the square of 24 units whose top-left corner is (x, y).
    const auto lit_in = [](int x, int y) {
        int count = 0;
        for (int row = y; row < y + 24; ++row)
            for (int column = x; column < x + 24; ++column) count += lit(column, row);
        return count;
    };
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.context);
        // One harness at a time: each captures the standard output.
        ui.reset();
        ui = std::make_unique<ui_harness>(width, height, mode.context);
        ui->move(70, 90);
        ui->run("dofile('" + starter + "ui_init.lua') dofile('" + starter + mode.script + "') " +
                mode.open);
        const auto frame = [&] {
            if (mode.ui_first) ui->update();
            ui->run(mode.update);
            if (!mode.ui_first) ui->update();
            clear(0, 0, 0, 1);
            ui->ctx->render();
            EXPECT_EQ(lit_in(0, 0), 0);
        };
        for (int i = 0; i < 3; ++i) frame();
        // Clear of the title's line across the window's middle.
        EXPECT_GT(lit_in(70, 90), 20);
        EXPECT_EQ(lit_in(46, 90), 0);
        ui->move(100, 20);
        frame();
        frame();
        EXPECT_GT(lit_in(100, 20), 20);
        EXPECT_EQ(lit_in(70, 90), 0);
        nisk::clear_fonts();
    }
    const std::string helper = read_file(starter + "ui_init.lua");
    const std::string shown = example_after("### The mouse pointer");
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(helper.substr(helper.size() - std::min(helper.size(), shown.size())), shown);
    EXPECT_THAT(folded_section("### The mouse pointer"),
                HasSubstr("unless the player's options.txt sets `hw_mouse_flag=1`"));
    EXPECT_THAT(folded_section("## Checking a game without a screen"),
                HasSubstr("a game that does not draw its own pointer (see \"The mouse pointer\" "
                          "under \"The UI table `ui`\") shows none"));
    EXPECT_THAT(folded_readme(),
                HasSubstr("`hw_mouse_flag` (0 by default) shows the system's mouse pointer over "
                          "the game's window"));
}

// The game itself under a private X server, one run at a time, in a folder of the test's own.
class guide_ui_game : public testing::Test {
  protected:
    void SetUp() override {
        for (const std::string tool : {"xdotool", "Xvfb", "import", "convert"})
            if (std::system(("command -v " + tool + " >/dev/null").c_str()) != 0)
                GTEST_SKIP() << tool << " is needed to run the game";
    }
    static bool ran_well(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    // Runs the game in the folder in an 800 x 600 window until it writes the line, takes a
    // screenshot then and ends the game; what `convert` says of the shot for the measure (its
    // options, such as a -crop and a -format).
    static std::string shot_at(const temp_folder& dir, const std::string& line,
                               const std::string& measure) {
        dir.write("shoot.sh",
                  "'" OSSAWAY_EXECUTABLE
                  "' -transparent -skip-starter -windowed -res 800x600"
                  " > out.txt 2>&1 &\n"
                  "game=$!\n"
                  "for _ in $(seq 600); do grep -qF -- '" +
                      line +
                      "' out.txt && break; sleep 0.1; done\n"
                      "import -window \"$(xdotool search --name '^Ossaway$' | head -1)\" "
                      "shown.png\n"
                      "kill $game\n"
                      "wait $game\n"
                      "convert shown.png " +
                      measure + " info: > pixel.txt\n");
        EXPECT_TRUE(ran_well(std::system(under_display(dir, "bash shoot.sh").c_str())))
            << dir.read("out.txt");
        EXPECT_THAT(dir.read("out.txt"), HasSubstr(line));
        return dir.read("pixel.txt");
    }
};

// The desktop the running game lays its UI out on: 600 units high and 800 to 1066 wide, by
// the guide's rule, and an element hung on its bottom-right corner ends on the window's.
TEST_F(guide_ui_game, TheDesktopIsTheViewAtTheGuidesScale) {
    const struct {
        const char* window;
        const char* desktop;  // w, h as the guide's rule gives them
    } cases[] = {
        {"800x600", "800 600"},     // one pixel a unit
        {"1366x768", "1066 600"},   // 1.28 pixels a unit, the view cut to 1365 wide
        {"1920x1080", "1066 600"},  // 1.8
        {"1280x1024", "800 600"},   // 1.6, the view cut to 1280 x 960
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.window);
        temp_folder dir;
        dir.write("game/ui_init.lua", "");
        dir.write(
            "game/title_ui.lua",
            "title_ui = {}\n"
            "local function say(text) io.write('- game: ', text, '\\n') io.flush() end\n"
            "function title_ui.open()\n"
            "    title_dt.add_element('corner', 10, 10, {type = 'none'})\n"
            "    title_dt.hang_desktop(ui.a_br, ui.f_none, 'corner')\n"
            "end\n"
            "function title_ui.close() end\n"
            "function title_ui.update(dt)\n"
            "    local desk, corner = title_dt.get_properties(),"
            " title_dt.get_properties('corner')\n"
            "    say('desktop ' .. desk.w .. ' ' .. desk.h)\n"
            "    say('corner ends at ' .. corner.x + corner.w .. ' ' .. corner.y + corner.h)\n"
            "    exit()\n"
            "end\n");
        const std::string command =
            under_display(dir, "'" OSSAWAY_DRIVER "' '" OSSAWAY_EXECUTABLE
                               "' . -transparent -skip-starter -windowed -res " +
                                   std::string(each.window) + " --");
        const int status = std::system(command.c_str());
        const std::string output = dir.read("out.txt");
        ASSERT_TRUE(ran_well(status)) << output;
        EXPECT_THAT(output, HasSubstr(std::string("- game: desktop ") + each.desktop)) << output;
        EXPECT_THAT(output, HasSubstr(std::string("- game: corner ends at ") + each.desktop))
            << output;
    }
    const std::string words = folded_section(ui_table);
    EXPECT_THAT(words, HasSubstr("min(view width / 800, view height / 600) pixels"));
    EXPECT_THAT(words, HasSubstr("1366 x 768 window: 1066 x 600 units"));
    EXPECT_THAT(words, HasSubstr("hang it on the desktop at a right or bottom anchor"));
}

// A title whose whole view is one red box: a screenshot taken at the line its update writes
// on its fourth call, as the guide says, shows the box.
TEST_F(guide_ui_game, ALineOfTheFourthUpdateComesAfterADrawnFrame) {
    temp_folder dir;
    dir.write("game/ui_init.lua", "");
    dir.write("game/title_ui.lua",
              "title_ui = {}\n"
              "local updates = 0\n"
              "function title_ui.open()\n"
              "    title_dt.add_element('red', 1200, 800, {type = 'icon', renderable ="
              " {type = 'box', color = 'ff0000ff'}})\n"
              "    title_dt.hang_desktop(ui.a_c, ui.f_none, 'red')\n"
              "end\n"
              "function title_ui.close() end\n"
              "function title_ui.update(dt)\n"
              "    updates = updates + 1\n"
              "    if updates == 4 then io.write('- game: title shown\\n') io.flush() end\n"
              "end\n");
    EXPECT_EQ(shot_at(dir, "- game: title shown",
                      "-crop 1x1+400+300 -format '%[fx:int(255*r)] %[fx:int(255*g)]'"),
              "255 0")
        << dir.read("out.txt");
    const std::string checking = folded_section("## Checking a game without a screen");
    EXPECT_THAT(checking, HasSubstr("A mode's \"open\" line comes before the mode's first frame "
                                    "is drawn"));
    EXPECT_THAT(checking, HasSubstr("a line the mode writes in its fourth update after it "
                                    "opened"));
}

// The story mode with its sky off draws nothing: a screenshot taken at the line its fourth
// update writes is black, and a clear colour set as it opens leaves it so, as the guide says.
TEST_F(guide_ui_game, TheClearColourChangesNothingOnScreen) {
    for (const std::string set_colour : {"", "set_clear_color(0, 1, 0)"}) {
        SCOPED_TRACE(set_colour);
        temp_folder dir;
        dir.write("game/ui_init.lua", "");
        dir.write("game/title_ui.lua",
                  "title_ui = {}\n"
                  "function title_ui.open() set_playmode('story') end\n"
                  "function title_ui.close() end\n"
                  "function title_ui.update(dt) end\n");
        dir.write("game/story.lua",
                  "story = {}\n"
                  "local updates = 0\n"
                  "function story.open() set_story_show_sky_flag(false) " +
                      set_colour +
                      " end\n"
                      "function story.close() end\n"
                      "function story.update(dt)\n"
                      "    updates = updates + 1\n"
                      "    if updates == 4 then io.write('- game: story shown\\n') io.flush() "
                      "end\n"
                      "end\n");
        // The brightest of each channel over the whole window.
        EXPECT_EQ(shot_at(dir, "- game: story shown",
                          "-format '%[fx:int(255*maxima.r)] %[fx:int(255*maxima.g)] "
                          "%[fx:int(255*maxima.b)]'"),
                  "0 0 0")
            << dir.read("out.txt");
    }
    const std::string row =
        row_of("### Presentation, camera, time and sound", "| `set_clear_color` |");
    EXPECT_THAT(row, HasSubstr("the engine stores the colour and reads it back as it was set"));
    EXPECT_THAT(row, HasSubstr("nothing that draws reads it, so it changes nothing on screen in "
                               "any play mode"));
    EXPECT_THAT(row, HasSubstr("as in the story mode with its sky off "
                               "(`set_story_show_sky_flag(false)`), the view stays black whatever "
                               "colour was set"));
}

}  // namespace
