/*
 * Builds the UI test harness around a real Lua state and a nisk context, with the mouse position
 * read from two globals the test writes. The constructor installs the mouse reader and starts
 * capturing stdout before the context is made, so the context's reports land in the capture.
 * take_log drains the capture and restarts it, and the destructor destroys the context before
 * passing the remaining output on. Helpers push a Lua expression, read the top value and pop it,
 * which ui_test's TearDown checks by expecting an empty stack.
 */
#include "ui_fixture.h"

#include <iostream>
#include <sstream>

#include "nisk/script_api.h"
#include "nisk/mouse_state.h"
#include "util/luahelp.h"
#include "render/screen_geometry.h"

int test_mouse_x = 0;
int test_mouse_y = 0;

namespace {

// Answers the mouse position the test has set.
void read_test_mouse(int& x, int& y) {
    x = test_mouse_x;
    y = test_mouse_y;
}

}  // namespace

SDL_Event sdl_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    // The narrowing cast wraps negative values: -100 becomes 65436.
    e.motion.x = static_cast<Uint16>(x);
    e.motion.y = static_cast<Uint16>(y);
    return e;
}

SDL_Event sdl_button(bool down, int button) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    return e;
}

SDL_Event sdl_key(bool down, SDLKey key) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    return e;
}

ui_harness::ui_harness(int w, int h, const std::string& context_name) {
    values.keep(screen);
    screen.ui_scale = 1.0;
    screen.offset_x = 0;
    screen.offset_y = 0;
    // Puts the mouse at -100, -100, outside any desktop position from 0 upward.
    test_mouse_x = test_mouse_y = -100;
    nisk::set_mouse_reader(read_test_mouse);
    testing::internal::CaptureStdout();
    nisk::script_register_callbacks(lua, "ui");
    ctx = std::make_unique<nisk::context>();
    ctx->init(lua, context_name, vecco<double, 3>(w, h, 0));
}

ui_harness::~ui_harness() {
    // Destroyed first, so whatever the context writes on the way out is still in the capture.
    ctx.reset();
    // Passed on, so that the failure messages written while capturing are seen.
    std::cout << testing::internal::GetCapturedStdout();
    nisk::set_mouse_reader(nullptr);
}

double ui_harness::number(const std::string& expression) {
    lua.push(expression);
    const double value = lua_tonumber(lua, -1);
    lua_pop(lua.get(), 1);
    return value;
}

std::string ui_harness::text(const std::string& expression) {
    lua.push("tostring((" + expression + "))");
    const std::string value = lua_tostring(lua, -1);
    lua_pop(lua.get(), 1);
    return value;
}

std::vector<std::string> ui_harness::take_log() {
    std::istringstream captured(testing::internal::GetCapturedStdout());
    // Restarted at once so later output is kept for the next call.
    testing::internal::CaptureStdout();
    std::vector<std::string> lines;
    for (std::string line; std::getline(captured, line);) lines.push_back(line);
    return lines;
}

void ui_harness::add_made(const ref<nisk::element>& made, const std::string& name, double w,
                          double h, const std::string& description) {
    made->init(ctx.get(), name, v3(w, h, 0));
    lua.push(description);
    made->lua_init(lua);
    // Reads the description table, still on the stack top after lua_init, before it is popped.
    made->draggable = luahelp_table_getboolean(lua, "draggable", false);
    lua_pop(lua.get(), 1);
    ctx->add_element(made);
}

bool ui_harness::move(int x, int y) {
    test_mouse_x = x;
    test_mouse_y = y;
    return offer(sdl_motion(x, y));
}

void ui_test::SetUp() {
    ui = std::make_unique<ui_harness>();
}

void ui_test::TearDown() {
    // Each helper pops what it pushes, so anything left means a step leaked a value.
    EXPECT_EQ(lua_gettop(ui->lua.get()), 0);
    ui.reset();
}
