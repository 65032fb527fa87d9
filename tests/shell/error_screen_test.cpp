// The serious-error page and the loading bar in a real window under Xvfb.
#include "shell/error_screen.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SDL.h"
#include "nisk/font.h"
#include "nisk/script_api.h"
#include "shell/globals.h"
#include "shell/screen.h"
#include "shell_fixture.h"
#include "support/asset_bytes.h"
#include "util/log.h"
#include "render/screen_geometry.h"

namespace {

class error_screen_test : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        setenv("SDL_VIDEODRIVER", "x11", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_EQ(screen_open(640, 480, false), 0);
        take_log();
    }
    void TearDown() override {
        nisk::clear_fonts();
        SDL_Quit();
        screen_surface = nullptr;
        shell_fixture::TearDown();
    }
    // A white square glyph for "A", "W" and "(": 8 x 8 pixels at the page's text size 32.
    void register_simple_font() {
        write("white.png", asset_bytes::png(2, 2, 6, std::vector<uint8_t>(16, 255)));
        run_lua(
            "square = {bearing_x = 0, bearing_y = 1, texcoord_x = 0, texcoord_y = 0, size_x = 1, "
            "size_y = 1, advance = 1} "
            "simple = {texture = 'white.png', pixelsize = 0.25, glyph_65 = square, "
            "glyph_87 = square, glyph_40 = square}");
        lua_getglobal(L, "simple");
        nisk::register_font("simple", L);
        lua_pop(L, 1);
    }
    static void push_key(Uint8 type, SDLKey key) {
        SDL_Event e{};
        e.key.type = type;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static std::array<GLubyte, 4> pixel(GLenum buffer, int x, int y_from_top) {
        std::array<GLubyte, 4> p{};
        glReadBuffer(buffer);
        glReadPixels(x, screen.window_h - 1 - y_from_top, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     p.data());
        return p;
    }
};

// A font that can draw nothing counts as none: its page would be a blank window waiting for a
// key it never asks for. A quit waits in the queue so that a page that did open still closes.
TEST_F(error_screen_test, WithoutADrawableFontItReportsAndReturns) {
    write("white.png", asset_bytes::png(2, 2, 6, std::vector<uint8_t>(16, 255)));
    const struct {
        const char* name;
        const char* font;  // the "simple" font's table, or none
    } rows[] = {
        {"no font", nullptr},
        {"its picture failed to load",
         "{texture = 'missing.png', pixelsize = 0.25, glyph_65 = {size_x = 1, size_y = 1}}"},
        {"a picture and no glyphs", "{texture = 'white.png', pixelsize = 0.25}"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        nisk::clear_fonts();
        if (r.font) {
            run_lua(std::string("simple = ") + r.font);
            lua_getglobal(L, "simple");
            nisk::register_font("simple", L);
            lua_pop(L, 1);
        }
        take_log();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_FALSE(main_show_serious_error_screen("Title", {}));
        const std::vector<std::string> log = take_log();
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], "- main: showing serious error screen");
        EXPECT_EQ(log[1], "* main: no font, cannot display message");
        for (SDL_Event left; SDL_PollEvent(&left);) {
        }
    }
}

TEST_F(error_screen_test, PageDrawsAndClosesOnEscapeOrSpace) {
    register_simple_font();
    for (SDLKey key : {SDLK_ESCAPE, SDLK_SPACE}) {
        glClearColor(0, 0, 0, 0);
        push_key(SDL_KEYUP, key);
        push_key(SDL_KEYDOWN, SDLK_a);
        push_key(SDL_KEYDOWN, key);
        EXPECT_FALSE(main_show_serious_error_screen("A", {"A"}));
        // The title's glyph at (50, 42)..(58, 50), the first line's 30 pixels lower down.
        EXPECT_EQ(pixel(GL_BACK, 54, 46), (std::array<GLubyte, 4>{255, 255, 255, 255}));
        EXPECT_EQ(pixel(GL_BACK, 52, 96), (std::array<GLubyte, 4>{255, 255, 255, 255}));
        EXPECT_EQ(pixel(GL_BACK, 70, 46), (std::array<GLubyte, 4>{0, 0, 0, 255}));
        // Every waiting key was taken. The window system's own events (the window being
        // shown, focus) can still arrive late on a loaded machine, so only keys count.
        for (SDL_Event left; SDL_PollEvent(&left);)
            EXPECT_TRUE(left.type != SDL_KEYDOWN && left.type != SDL_KEYUP) << int(left.type);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The close box, a logout, SIGTERM, SIGINT and SIGHUP all reach the page as SDL's quit event,
// which closes it too and is answered: the process is to end.
TEST_F(error_screen_test, AQuitEventClosesThePageAndIsAnswered) {
    register_simple_font();
    const struct {
        bool key_first;  // Escape in the same pass: the quit still wins
    } rows[] = {{false}, {true}};
    for (const auto& r : rows) {
        if (r.key_first) push_key(SDL_KEYDOWN, SDLK_ESCAPE);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        EXPECT_TRUE(main_show_serious_error_screen("A", {})) << r.key_first;
        EXPECT_EQ(take_log(), (std::vector<std::string>{
                                  "- main: showing serious error screen",
                                  "- main: got sdl quit command, closing serious error screen"}));
    }
}

TEST_F(error_screen_test, NoLinesShowTheTitleAndTheSixFixedLines) {
    register_simple_font();
    glClearColor(0, 0, 0, 0);
    push_key(SDL_KEYDOWN, SDLK_ESCAPE);
    main_show_serious_error_screen("A", {});
    // Lines at pens 100, 130, ... 250 (6-pixel glyphs above each): empty, the apology
    // ("W"), empty, the address (no glyph in this font), empty, the closing hint ("(").
    const struct {
        int pen;
        bool lit;
    } rows[] = {{100, false}, {130, true}, {160, false}, {190, false}, {220, false}, {250, true}};
    const std::array<GLubyte, 4> white{255, 255, 255, 255};
    EXPECT_EQ(pixel(GL_BACK, 54, 46), white);
    for (const auto& r : rows) EXPECT_EQ(pixel(GL_BACK, 52, r.pen - 3) == white, r.lit) << r.pen;
    EXPECT_NE(pixel(GL_BACK, 52, 277), white);  // nothing after the six lines
}

TEST_F(error_screen_test, LoadingBarGrowsFromTheLeft) {
    const std::array<GLubyte, 4> background{82, 171, 255, 255};
    const struct {
        double fraction;
        bool left, right;
    } rows[] = {{0.0, false, false}, {0.5, true, false}, {1.0, true, true}};
    for (const auto& r : rows) {
        show_percentage_loading_bar(r.fraction);
        const std::array<GLubyte, 4> left = pixel(GL_BACK, 10, 240);
        const std::array<GLubyte, 4> right = pixel(GL_BACK, 630, 240);
        EXPECT_EQ(left == background, !r.left) << r.fraction;
        EXPECT_EQ(right == background, !r.right) << r.fraction;
        EXPECT_EQ(pixel(GL_BACK, 10, 200), background);  // above the 50-pixel bar
        GLfloat clear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

// Rows of ink (any pixel not black) in the back buffer, grouped into bands of text lines.
struct ink_extent {
    int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    std::vector<std::pair<int, int>> bands;  // first and last row of each band, from the top
};

ink_extent read_ink(int w, int h) {
    std::vector<GLubyte> rgba(size_t(w) * h * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    ink_extent ink;
    bool in_band = false;
    for (int y = 0; y < h; ++y) {
        const GLubyte* row = &rgba[size_t(h - 1 - y) * w * 4];
        bool any = false;
        for (int x = 0; x < w; ++x)
            if (row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2] > 0) {
                any = true;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        if (any) {
            ink.top = std::min(ink.top, y);
            ink.bottom = y;
            if (!in_band) ink.bands.push_back({y, y});
            ink.bands.back().second = y;
        }
        in_band = any;
    }
    return ink;
}

// The sample game's own font, registered by its own ui_init script, on both pages at the
// smallest window and at the game's default size: every letter inside the window, and the
// title and lines as tall as the page means them (or shrunk only as far as needed).
TEST_F(error_screen_test, BothPagesFitTheWindowReadablyInTheSampleFont) {
    write("data/font/simple.png", [] {
        std::ifstream in(OSSAWAY_SOURCE_DIR "/sample/data/font/simple.png", std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }());
    std::ifstream script(OSSAWAY_SOURCE_DIR "/sample/game/ui_init.lua");
    std::ostringstream text;
    text << script.rdbuf();
    nisk::script_register_callbacks(L, "ui");
    run_lua(text.str());
    ASSERT_NE(nisk::get_font("simple"), nullptr);
    set_io_failure_message(
        "fileglob read uncompress block fatal: bad checksum for ``data/texture/crate.png''");
    const struct {
        int w, h;
        const char* title;
        std::vector<std::string> lines;
        int min_title_height;  // pixels of the title's band: letters, not specks
    } rows[] = {
        // The default window: the page at its full sizes, long lines broken at blanks.
        {800, 600, io_failure_title, io_failure_lines(), 20},
        {800, 600, corrupted_slot_title, corrupted_slot_lines("savegame1.dat", 1), 20},
        // The smallest window: the longest page must shrink, but stays readable.
        {640, 480, io_failure_title, io_failure_lines(), 11},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.w) + "x" + std::to_string(r.h) + " " + r.title);
        ASSERT_EQ(screen_open(r.w, r.h, false), 0);
        glClearColor(0, 0, 0, 0);
        push_key(SDL_KEYDOWN, SDLK_ESCAPE);
        main_show_serious_error_screen(r.title, r.lines);
        const ink_extent ink = read_ink(r.w, r.h);
        ASSERT_GE(ink.bands.size(), 10u);
        EXPECT_GE(ink.left, 48);
        EXPECT_LT(ink.right, r.w - 4);
        EXPECT_LT(ink.bottom, r.h - 4);
        // The closing hint, the last line, is drawn in the lower part of the window.
        EXPECT_GT(ink.bottom, r.h / 2);
        const int title_height = ink.bands.front().second - ink.bands.front().first + 1;
        EXPECT_GE(title_height, r.min_title_height);
        EXPECT_LE(title_height, 32);
    }
    set_io_failure_message("");
}

TEST_F(error_screen_test, StartUpAndShutDownTexts) {
    const std::vector<std::string> slot = corrupted_slot_lines("savegame2.dat", 2);
    ASSERT_EQ(slot.size(), 9u);
    EXPECT_EQ(slot[2], "   savegame2.dat (slot #2)");
    EXPECT_EQ(slot[3], "   in " + user_folder);
    EXPECT_EQ(slot[5], "If you start a new game in slot #2, your EXISTING SAVE WILL BE ERASED.");
    set_io_failure_message("data.glob block 7 unreadable");
    const std::vector<std::string> io = io_failure_lines();
    ASSERT_EQ(io.size(), 7u);
    EXPECT_EQ(io[2], "ERROR: data.glob block 7 unreadable");
    set_io_failure_message("");
}

}  // namespace
