// Fixture for the UI toolkit: a real Lua state with "ui" registered, one context
// "test_dt" (or a name of the test's) of 800 x 600 desktop units at one pixel per unit, a
// mouse whose position the test sets, SDL events built in the test, and the report lines
// captured from stdout.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SDL.h"
#include "nisk/context.h"
#include "support/lua_test_state.h"
#include "support/process_values.h"

// A position, short enough to stand inside the test macros.
inline vecco<double, 3> v3(double x, double y, double z) {
    return vecco<double, 3>(x, y, z);
}

extern int test_mouse_x;
extern int test_mouse_y;

SDL_Event sdl_motion(int x, int y);
SDL_Event sdl_button(bool down, int button = SDL_BUTTON_LEFT);
SDL_Event sdl_key(bool down, SDLKey key);

// What the tests need of the toolkit around a context, usable by the GL tests too.
class ui_harness {
  public:
    explicit ui_harness(int w = 800, int h = 600, const std::string& context_name = "test_dt");
    ~ui_harness();

    void run(const std::string& code) { lua.run(code); }
    double number(const std::string& expression);
    std::string text(const std::string& expression);
    // Report lines written since the last call.
    std::vector<std::string> take_log();
    // Moves the mouse and offers the motion to the context.
    bool move(int x, int y);
    bool offer(SDL_Event e) { return ctx->notice(&e); }
    void update() { ctx->update(0.0); }
    ref<nisk::element> find(const std::string& name) { return ctx->find_element(name); }
    // Queues an element of a kind only the test knows, built as the factory builds one from
    // the Lua table expression description (its "draggable" key included).
    void add_made(const ref<nisk::element>& made, const std::string& name, double w, double h,
                  const std::string& description);

    process_values values;
    lua_test_state lua;
    std::unique_ptr<nisk::context> ctx;
};

class ui_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::unique_ptr<ui_harness> ui;
};
