// The entry box's keys, and the icon, slide, drag-area and move elements, without a window.
#include "nisk/element_entrybox.h"
#include "nisk/element_icon.h"
#include "nisk/element_slide.h"
#include "nisk/event.h"
#include "ui_fixture.h"

namespace {

// A key-down whose unicode field holds the character; 0 stands for a key with no character, as the
// arrow row uses.
SDL_Event typed(SDLKey key, int character) {
    SDL_Event e = sdl_key(true, key);
    e.key.keysym.unicode = static_cast<Uint16>(character);
    return e;
}

TEST_F(ui_test, entrybox_keys) {
    ui->run(
        "test_dt.add_element('name', 300, 40, {type = 'entrybox', text = 'ab', "
        "max_length = 3})");
    ui->run("test_dt.add_element('tight', 300, 40, {type = 'entrybox', max_length = 0})");
    ui->run("test_dt.add_element('nospace', 300, 40, {type = 'entrybox', no_spaces_flag = true})");
    // A script's text may hold any UTF-8 characters, of two to four bytes, and bytes that
    // make no whole character.
    ui->run(
        "test_dt.add_element('wide', 300, 40, {type = 'entrybox', "
        "text = 'Zo\\195\\169\\240\\159\\152\\128\\195\\159\\128'})");
    // No font name is given, so all four boxes log the same warning at creation.
    EXPECT_EQ(ui->take_log(), (std::vector<std::string>(
                                  4, "! element entrybox lua init warning: can't get font ``''")));
    // Counts calls of "enter"; only the RETURN row should make one.
    ui->run("entered = 0 function test_dt.name.enter() entered = entered + 1 end");
    ui->update();
    const struct {
        const char* element;
        SDL_Event key;
        bool consumed;
        const char* text;
    } cases[] = {
        {"name", typed(SDLK_c, 'c'), true, "abc"},       // a letter is added
        {"name", typed(SDLK_d, 'd'), true, "abc"},       // at max_length: consumed, dropped
        {"name", typed(SDLK_BACKSPACE, 8), true, "ab"},  // deletes the last byte
        {"name", typed(SDLK_MINUS, '-'), false, "ab"},   // not one of the 63 characters
        {"name", typed(SDLK_PERIOD, '.'), false, "ab"},  // nor a full stop
        {"name", typed(SDLK_ESCAPE, 27), false, "ab"},   // nor escape
        {"name", typed(SDLK_UP, 0), false, "ab"},        // an arrow has no character
        {"name", typed(SDLK_a, 0xe9), false, "ab"},      // nor a letter beyond ASCII
        {"name", sdl_key(false, SDLK_e), false, "ab"},   // a release is not typing
        {"name", typed(SDLK_SPACE, ' '), true, "ab "},   // blanks are allowed here
        {"name", typed(SDLK_RETURN, 13), true, "ab "},   // calls "enter", text unchanged
        {"tight", typed(SDLK_a, 'a'), true, ""},         // max_length 0 refuses all
        {"tight", typed(SDLK_BACKSPACE, 8), true, ""},   // empty: consumed, no change
        {"nospace", typed(SDLK_SPACE, ' '), true, ""},   // blank refused
        {"nospace", typed(SDLK_9, '9'), true, "9"},      // digits accepted
        // Backspace removes a whole character: a stray byte, ß, the emoji, then é.
        {"wide", typed(SDLK_BACKSPACE, 8), true, "Zo\xC3\xA9\xF0\x9F\x98\x80\xC3\x9F"},
        {"wide", typed(SDLK_BACKSPACE, 8), true, "Zo\xC3\xA9\xF0\x9F\x98\x80"},
        {"wide", typed(SDLK_BACKSPACE, 8), true, "Zo\xC3\xA9"},
        {"wide", typed(SDLK_BACKSPACE, 8), true, "Zo"},
    };
    // Rows share each box's state in order, so every expected text follows from the rows above it;
    // each event goes straight to notice, and the text is read back from the script side.
    for (const auto& c : cases) {
        nisk::event e;
        SDL_Event sdl = c.key;
        e.init(&sdl);
        EXPECT_EQ(ui->find(c.element)->notice(e), c.consumed) << c.element << " " << c.text;
        EXPECT_EQ(ui->text(std::string("test_dt.") + c.element + ".text"), c.text) << c.element;
    }
    EXPECT_EQ(ui->number("entered"), 1);
    // The clear control takes effect on the next update.
    ui->run("test_dt.control('name', {type = 'clear'})");
    ui->update();
    EXPECT_EQ(ui->text("test_dt.name.text"), "");
}

TEST_F(ui_test, entrybox_cursor_blinks_about_every_fifth_of_a_second) {
    ui->run("test_dt.add_element('e', 100, 40, {type = 'entrybox'})");
    ui->update();
    auto& box = dynamic_cast<nisk::element_entrybox&>(*ui->find("e"));
    ASSERT_TRUE(box.cursor_visible);
    // Three steps of 0.0625 spend 0.1875 of the 0.2 timer; the third hides the cursor with 0.0125
    // left and sets the timer back.
    box.update(0.0625);
    EXPECT_TRUE(box.cursor_visible);  // 0.1375 left
    box.update(0.0625);
    EXPECT_TRUE(box.cursor_visible);  // 0.075 left
    box.update(0.0625);
    EXPECT_FALSE(box.cursor_visible);  // 0.0125 left: one frame before the timer runs out
    // Exact comparison holds because the timer is set back to 0.2 rather than counted down to it.
    EXPECT_EQ(box.blink_timer, 0.2);
}

TEST_F(ui_test, icon_element_clicks_sizes_and_forwards_controls) {
    ui->run(
        "test_dt.add_element('i', 50, 50, {type = 'icon', clickable = true, auto_size = true, "
        "renderable = {type = 'grid', cell_size_x = 16, cell_size_y = 8, grid_size_x = 3}})");
    ui->run(
        "test_dt.add_element('still', 50, 50, {type = 'icon', "
        "renderable = {type = 'none'}})");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'i')");
    ui->run("test_dt.hang_desktop(ui.a_ur, ui.f_none, 'still')");
    ui->run(
        "clicks = 0 function test_dt.i.clicked() clicks = clicks + 1 end "
        "function test_dt.still.clicked() clicks = clicks + 100 end");
    ui->update();
    // Auto size from the grid: 3 columns of 16 make 48 wide, and one row of 8 makes 8 high.
    EXPECT_EQ(ui->find("i")->size, v3(48, 8, 0));
    ui->move(10, 4);
    // The clickable icon at the upper-left takes the left press and calls clicked once; the right
    // press below is not consumed.
    EXPECT_TRUE(ui->offer(sdl_button(true)));
    EXPECT_FALSE(ui->offer(sdl_button(true, SDL_BUTTON_RIGHT)));
    ui->move(790, 10);
    // The non-clickable icon neither consumes the press nor calls its clicked, which would have
    // added 100.
    EXPECT_FALSE(ui->offer(sdl_button(true)));  // not clickable
    EXPECT_EQ(ui->number("clicks"), 1);
}

TEST_F(ui_test, icon_element_without_a_renderable_is_reported_and_still) {
    ui->take_log();
    ui->run("test_dt.add_element('i', 5, 5, {type = 'icon'})");
    EXPECT_EQ(ui->take_log(), std::vector<std::string>{"* generate renderable fatal: not a table"});
    // With no picture the icon still updates, here for a whole second, without failing.
    ui->update();
    ui->ctx->update(1.0);
}

TEST_F(ui_test, slide_moves_in_at_1850_units_a_second) {
    ui->run(
        "test_dt.add_element('s', 100, 100, {type = 'slide', out_offset_y = -400, "
        "z_offset = 3})");
    ui->run("test_dt.add_element('child', 10, 10, {type = 'none'})");
    ui->run("test_dt.hang_desktop(ui.a_u, ui.f_none, 's')");
    ui->run("test_dt.child.hang(ui.a_c, ui.f_none, 's')");
    ui->update();
    auto& slide = dynamic_cast<nisk::element_slide&>(*ui->find("s"));
    EXPECT_EQ(slide.offset, v3(0, -400, 0));
    for (int i = 0; i < 10; ++i) ui->ctx->update(0.01);
    // Ten steps of 0.01 s at 1850 a second move 185 units: -400 + 185 = -215. Slide and child stay
    // inactive while it moves.
    EXPECT_NEAR(slide.slide_offset[1], -215, 1e-9);
    EXPECT_TRUE(slide.inactive);
    EXPECT_TRUE(ui->find("child")->inactive);
    EXPECT_EQ(slide.z_offset, 0);  // the description's z_offset is overwritten
    ui->ctx->update(0.116);
    // 0.216 s in all moves 0.216 x 1850 = 399.6 units, leaving -0.4.
    EXPECT_NEAR(slide.slide_offset[1], -0.4, 1e-9);  // 400 / 1850 s is just above 0.216
    ui->ctx->update(0.001);
    // One more millisecond would pass zero; the slide stops exactly there and both elements become
    // active again.
    EXPECT_EQ(slide.slide_offset, v3(0, 0, 0));
    EXPECT_FALSE(slide.inactive);
    EXPECT_FALSE(ui->find("child")->inactive);
    ui->run("test_dt.control('s', {out = true})");
    ui->ctx->update(0.01);
    EXPECT_TRUE(slide.inactive);
    // Going out sets z_offset to 10; coming back in sets it to 0 again.
    EXPECT_EQ(slide.z_offset, 10);
    ui->run("test_dt.control('s', {})");  // no "out": back in
    ui->ctx->update(1.0);
    EXPECT_EQ(slide.z_offset, 0);
    EXPECT_FALSE(slide.inactive);
}

TEST_F(ui_test, dragarea_reports_and_filters) {
    // With filter_flag set, f consumes events over it even when no callback runs, as the key row
    // shows.
    ui->run("test_dt.add_element('f', 100, 100, {type = 'dragarea', filter_flag = true})");
    // In front of f, so that it is offered events first.
    ui->run("test_dt.add_element('p', 100, 100, {type = 'dragarea', z_offset = 1})");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'f')");
    ui->run("test_dt.hang_desktop(ui.a_ur, ui.f_none, 'p')");
    ui->run(
        "log = '' for _, n in ipairs({'f', 'p'}) do for _, c in ipairs({'clickdown', "
        "'clickup', 'key_escape'}) do test_dt[n][c] = function() log = log .. n .. c .. ',' "
        "end end end");
    ui->update();
    const struct {
        int x, y;
        SDL_Event event;
        bool consumed;
        const char* log;
    } steps[] = {
        {50, 50, sdl_key(true, SDLK_a), true, ""},                   // filtered over f
        {50, 50, sdl_button(true), true, "fclickdown,"},             // press over f
        {400, 300, sdl_button(false), false, "pclickup,fclickup,"},  // release anywhere
        {750, 50, sdl_button(true), false, "pclickdown,"},           // p does not filter
        {400, 300, sdl_key(false, SDLK_ESCAPE), false, "pkey_escape,fkey_escape,"},
        {400, 300, sdl_button(true, SDL_BUTTON_RIGHT), false, ""},  // right button: nothing
    };
    // The log is emptied and the pointer moved before each step, so each row's log holds only that
    // event's calls. Release and escape reach both areas, p first, and are not consumed.
    for (const auto& s : steps) {
        ui->run("log = ''");
        ui->move(s.x, s.y);
        EXPECT_EQ(ui->offer(s.event), s.consumed) << s.log;
        EXPECT_EQ(ui->text("log"), s.log);
    }
}

TEST_F(ui_test, move_element_chases_the_mouse_or_takes_controls) {
    ui->run(
        "test_dt.add_element('chase', 10, 10, {type = 'move', chase_mouse_flag = true, "
        "mouse_offset_z = -5})");
    ui->run(
        "test_dt.add_element('m', 10, 10, {type = 'move', offset_z_flag = true, "
        "offset_z = -2})");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'chase')");
    ui->run("test_dt.hang_desktop(ui.a_ul, ui.f_none, 'm')");
    ui->update();
    ui->move(120, 80);
    ui->update();
    ui->update();
    // After two updates the chaser's offset is the mouse position plus its mouse_offset_z of -5.
    EXPECT_EQ(ui->find("chase")->offset, v3(120, 80, -5));
    EXPECT_EQ(ui->find("chase")->pos[0], 120);
    EXPECT_EQ(ui->find("chase")->pos[1], 80);
    const std::vector<std::string> not_finite = {
        "! element move control warning: ``m'' got a move_offset that is not finite; keeping "
        "its position"};
    const struct {
        const char* control;
        vecco<double, 3> offset;
        std::vector<std::string> printed;
    } cases[] = {
        {"{move = true, move_offset_x = 30, move_offset_y = 40}", v3(30, 40, -2), {}},
        {"{move_offset_x = 99}", v3(30, 40, -2), {}},         // without "move": ignored
        {"{move = 1, move_offset_x = 7}", v3(7, 0, -2), {}},  // missing y is 0
        // A component that is not finite keeps the whole position, with one line.
        {"{move = true, move_offset_x = 'nan', move_offset_y = 1}", v3(7, 0, -2), not_finite},
        {"{move = true, move_offset_x = 1, move_offset_y = '1e400'}", v3(7, 0, -2), not_finite},
        {"{move = true, move_offset_z = -1/0}", v3(7, 0, -2), not_finite},
    };
    // Drops earlier lines so each case compares only what its control printed.
    ui->take_log();
    for (const auto& c : cases) {
        ui->run(std::string("test_dt.control('m', ") + c.control + ")");
        ui->update();
        EXPECT_EQ(ui->take_log(), c.printed) << c.control;
        EXPECT_EQ(ui->find("m")->offset, c.offset) << c.control;
    }
}

}  // namespace
