/*
 * Tests a button built from script: the fixture adds one button with two shortcut keys and a
 * "pressed" callback that counts into a script global, then offers SDL mouse and key events and
 * reads the count back. A mouse press fires when the left button is let go over the button, and a
 * shortcut key fires when a held key is let go. renderable_mark writes its word into the shared
 * last_drawn when drawn, so a test can swap a button's pictures for marks and see which of up,
 * over and down it chose.
 */
#include "nisk/element_button.h"
#include "nisk/renderable.h"
#include "ui_fixture.h"

namespace {

// Marks which picture drew last, by its "mark" word.
std::string last_drawn;
// Draws nothing; rendering only records its word in last_drawn, which the next render overwrites.
class renderable_mark : public nisk::renderable {
  public:
    explicit renderable_mark(const char* word) : mark(word) {}
    void render() override { last_drawn = mark; }
    // Fixed at 33 x 11 x 0, the size the auto-size test expects a button to take from its up
    // picture.
    vecco<double, 3> compute_size() override { return vecco<double, 3>(33, 11, 0); }
    std::string mark;
};

// Hands back a ref over a new mark, ready to assign to a button's picture fields in place of those
// the script made.
ref<nisk::renderable> mark(const char* word) {
    return ref<nisk::renderable>(new renderable_mark(word));
}

class button_test : public ui_test {
  protected:
    // A 100 x 40 button at the desktop's corner with two shortcut keys.
    void SetUp() override {
        ui_test::SetUp();
        add("ok", "shortcut_key = 'RETURN', shortcut_key1 = 'SPACE'");
        ui->run("presses = 0 function test_dt.ok.pressed() presses = presses + 1 end");
        // The update comes before any event is offered, and take_log then drops setup's lines, so
        // each test sees only what it caused.
        ui->update();
        ui->take_log();
    }
    void add(const std::string& name, const std::string& keys) {
        // All three pictures get type 'none' so creation logs nothing; the missing-pictures test
        // shows the lines an absent one causes.
        ui->run("test_dt.add_element('" + name + "', 100, 40, {type = 'button', " + keys +
                ", up_renderable = {type = 'none'}, down_renderable = {type = 'none'}, "
                "over_renderable = {type = 'none'}})");
        // Hung at the desktop's upper-left, so (50, 20) lies inside the 100 x 40 button and (300,
        // 300) outside it.
        ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, '" + name + "')");
    }
    int presses() { return static_cast<int>(ui->number("presses")); }
    // A reference dynamic_cast throws std::bad_cast if "ok" is not a button.
    nisk::element_button& button() { return dynamic_cast<nisk::element_button&>(*ui->find("ok")); }
};

TEST_F(button_test, one_press_per_click_over_the_button) {
    ui->move(50, 20);
    // The left press over the button is consumed but fires nothing yet; only the release below
    // counts a press.
    EXPECT_TRUE(ui->offer(sdl_button(true)));
    EXPECT_EQ(presses(), 0);
    EXPECT_TRUE(ui->offer(sdl_button(false)));
    EXPECT_EQ(presses(), 1);
    // Right-button events are neither consumed nor counted.
    EXPECT_FALSE(ui->offer(sdl_button(true, SDL_BUTTON_RIGHT)));
    EXPECT_FALSE(ui->offer(sdl_button(false, SDL_BUTTON_RIGHT)));
    EXPECT_EQ(presses(), 1);
}

TEST_F(button_test, press_on_and_release_off_fires_nothing_but_is_consumed) {
    ui->move(50, 20);
    ui->offer(sdl_button(true));
    ui->move(300, 300);
    // The release is consumed because the press began on the button, yet nothing fires off it, and
    // mouse_pressed is cleared.
    EXPECT_TRUE(ui->offer(sdl_button(false)));
    EXPECT_EQ(presses(), 0);
    EXPECT_FALSE(button().mouse_pressed);
}

TEST_F(button_test, press_elsewhere_and_release_over_fires_unconsumed) {
    ui->move(300, 300);
    EXPECT_FALSE(ui->offer(sdl_button(true)));
    ui->move(50, 20);
    // The release over the button counts a press even though the press began elsewhere, and
    // neither event is consumed.
    EXPECT_FALSE(ui->offer(sdl_button(false)));
    EXPECT_EQ(presses(), 1);
}

TEST_F(button_test, one_press_per_shortcut_key_on_release) {
    // SDLK_KP_ENTER is not among the fixture's RETURN and SPACE, yet the loop expects it to press
    // the button too.
    const SDLKey keys[] = {SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER};
    int expected = 0;
    for (SDLKey key : keys) {
        EXPECT_TRUE(ui->offer(sdl_key(true, key)));
        EXPECT_TRUE(button().key_pressed);
        EXPECT_EQ(presses(), expected);
        EXPECT_TRUE(ui->offer(sdl_key(false, key)));
        EXPECT_EQ(presses(), ++expected);
    }
    // A release without its press fires nothing.
    EXPECT_FALSE(ui->offer(sdl_key(false, SDLK_RETURN)));
    // A key that is no shortcut is not consumed and counts nothing.
    EXPECT_FALSE(ui->offer(sdl_key(true, SDLK_a)));
    EXPECT_EQ(presses(), expected);
}

// An unknown name still sets its flag, with code 0, while an empty name leaves the flag unset; for
// example 'NO_SUCH_KEY' gives set true, code 0.
TEST_F(button_test, shortcut_names_set_their_key_codes_and_unknown_names_code_0) {
    const struct {
        const char* keys;
        bool set;
        int code;
        bool set1;
        int code1;
    } cases[] = {
        {"shortcut_key = 'ESCAPE'", true, SDLK_ESCAPE, false, 0},
        {"shortcut_key = 'NO_SUCH_KEY', shortcut_key1 = 'a'", true, 0, true, SDLK_a},
        {"shortcut_key = '', shortcut_key1 = 'NO_SUCH_KEY'", false, 0, true, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Names b0, b1 and b2 keep each case's button apart.
        const std::string name = "b" + std::to_string(n++);
        add(name, c.keys);
        ui->update();
        EXPECT_EQ(ui->take_log(), std::vector<std::string>{}) << c.keys;  // never a line
        const auto& made = dynamic_cast<nisk::element_button&>(*ui->find(name));
        EXPECT_EQ(made.shortcut_key_set, c.set) << c.keys;
        EXPECT_EQ(made.shortcut_key, c.code) << c.keys;
        EXPECT_EQ(made.shortcut_key1_set, c.set1) << c.keys;
        EXPECT_EQ(made.shortcut_key1, c.code1) << c.keys;
    }
    // The unknown name's code 0 is a key like any other: its press is the button's.
    auto& odd = dynamic_cast<nisk::element_button&>(*ui->find("b1"));
    // Built by hand and given straight to notice on b1, whose first shortcut is the unknown name's
    // 0; SDLK_UNKNOWN is 0 in SDL.
    nisk::event unknown;
    unknown.type = nisk::event_key_down;
    unknown.key = SDLK_UNKNOWN;
    EXPECT_TRUE(odd.notice(unknown));
    EXPECT_TRUE(odd.key_pressed);
}

TEST_F(button_test, script_error_in_pressed_is_reported_and_the_ui_goes_on) {
    // The count rises before the error, so each press still counts.
    ui->run("function test_dt.ok.pressed() presses = presses + 1 error('boom') end");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(ui->offer(sdl_key(true, SDLK_RETURN)));
        EXPECT_TRUE(ui->offer(sdl_key(false, SDLK_RETURN)));
    }
    EXPECT_EQ(presses(), 2);
    const std::vector<std::string> log = ui->take_log();
    // Two lines per failed call, the warning and one carrying the message, over two presses.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0],
              "! game call warning: error calling method test_dt.ok.pressed (has 0 params)");
    EXPECT_NE(log[1].find("boom"), std::string::npos);
    // An empty Lua stack shows the failed calls left nothing behind.
    EXPECT_EQ(lua_gettop(ui->lua.get()), 0);
}

TEST_F(button_test, callback_that_is_not_a_function_calls_nothing) {
    const char* values[] = {"5", "'text'", "{}", "nil"};
    for (const char* value : values) {
        ui->run(std::string("test_dt.ok.pressed = ") + value);
        ui->offer(sdl_key(true, SDLK_RETURN));
        ui->offer(sdl_key(false, SDLK_RETURN));
        EXPECT_EQ(lua_gettop(ui->lua.get()), 0) << value;
    }
    // With test_dt no longer a table, and then nil, the direct callback calls find no callback to
    // call, log nothing and count nothing.
    ui->run("test_dt = 7");
    button().callback("pressed");
    ui->run("test_dt = nil");
    button().callback("pressed");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{});
    EXPECT_EQ(presses(), 0);
}

TEST_F(button_test, missing_pictures_are_reported_once_at_creation) {
    // A button given only its up picture logs one line for each of its two absent pictures.
    ui->run(
        "test_dt.add_element('bare', 10, 10, {type = 'button', up_renderable = {type = 'none'}})");
    EXPECT_EQ(ui->take_log(),
              (std::vector<std::string>{"* generate renderable fatal: not a table",
                                        "* generate renderable fatal: not a table"}));
    // A table without a type is reported as an unknown, empty type.
    ui->run(
        "test_dt.add_element('odd', 10, 10, {type = 'button', up_renderable = {}, "
        "down_renderable = {type = 'none'}, over_renderable = {type = 'none'}})");
    EXPECT_EQ(ui->take_log(),
              std::vector<std::string>{"* generate renderable fatal: unknown type ``''"});
}

TEST_F(ui_test, button_shows_up_over_and_down_pictures) {
    ui->run(
        "test_dt.add_element('b', 50, 50, {type = 'button', shortcut_key = 'SPACE', "
        "up_renderable = {type = 'none'}, down_renderable = {type = 'none'}, "
        "over_renderable = {type = 'none'}})");
    ui->run(
        "test_dt.add_element('bare', 50, 50, {type = 'button', up_renderable = {type = 'none'}})");
    ui->run("test_dt.hang_desktop(ui.a_ur, ui.f_none, 'bare')");
    ui->update();
    auto& b = dynamic_cast<nisk::element_button&>(*ui->find("b"));
    auto& bare = dynamic_cast<nisk::element_button&>(*ui->find("bare"));
    // The script's pictures are swapped for marks so each render reports which picture the button
    // chose.
    b.up_renderable = mark("up");
    b.down_renderable = mark("down");
    b.over_renderable = mark("over");
    bare.up_renderable = mark("bare up");
    const struct {
        const char* step;
        int x, y;
        SDL_Event event;
        const char* b_shows;
        const char* bare_shows;
    } steps[] = {
        {"away", 400, 300, sdl_motion(400, 300), "up", "bare up"},
        {"over", 10, 10, sdl_motion(10, 10), "over", "bare up"},
        {"pressed over", 10, 10, sdl_button(true), "down", "bare up"},
        {"pressed, moved off", 400, 300, sdl_motion(400, 300), "up", "bare up"},
        {"released off", 400, 300, sdl_button(false), "up", "bare up"},
        {"key held", 400, 300, sdl_key(true, SDLK_SPACE), "down", "bare up"},
        {"key released", 400, 300, sdl_key(false, SDLK_SPACE), "up", "bare up"},
        {"over bare, pressed", 790, 10, sdl_button(true), "up", "bare up"},
    };
    // Steps run in order on shared state: "pressed, moved off" shows up, a held shortcut shows
    // down with the mouse away, and bare shows its up picture throughout, even when pressed over.
    for (const auto& s : steps) {
        test_mouse_x = s.x;
        test_mouse_y = s.y;
        if (s.event.type == SDL_MOUSEBUTTONDOWN) ui->move(s.x, s.y);
        ui->offer(s.event);
        b.render();
        EXPECT_EQ(last_drawn, s.b_shows) << s.step;
        bare.render();
        EXPECT_EQ(last_drawn, s.bare_shows) << s.step;
    }
}

TEST_F(ui_test, auto_sized_button_takes_its_up_picture_size_at_creation) {
    ui->run(
        "test_dt.add_element('b', 1, 1, {type = 'button', auto_size = true, "
        "up_renderable = {type = 'none'}, down_renderable = {type = 'none'}, "
        "over_renderable = {type = 'none'}})");
    // find_element_pending reaches the button before any ui update; its size is still zero then.
    auto& b = dynamic_cast<nisk::element_button&>(*ui->ctx->find_element_pending("b"));
    EXPECT_EQ(b.size, v3(0, 0, 0));
    b.up_renderable = mark("up");
    // The up picture is swapped before the button's first update, so the size taken is the mark's
    // fixed 33 x 11.
    b.update(0.0);
    EXPECT_EQ(b.size, v3(33, 11, 0));
}

}  // namespace
