// The live controller's answers from real SDL state (dummy video driver): the mouse relative
// to the letterboxed view, arrow keys answered by their layout letters, the time seed and a
// long frame reported whole.
#include <gtest/gtest.h>

#include <ctime>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell_fixture.h"
#include "util/key_names.h"
#include "render/screen_geometry.h"

namespace {

class playcontroller_live_test : public shell_fixture {
  protected:
    void SetUp() override {
        shell_fixture::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(320, 200, 0, 0), nullptr) << SDL_GetError();
        sdl_key_names_init();
    }
    void TearDown() override {
        SDL_Quit();
        shell_fixture::TearDown();
    }
    playcontroller_live live;
};

TEST_F(playcontroller_live_test, MouseIsRelativeToTheLetterboxedView) {
    screen.offset_x = 80;
    screen.offset_y = 10;
    const struct {
        Uint16 x, y;
        int want_x, want_y;
    } rows[] = {{100, 50, 20, 40}, {30, 5, -50, -5}, {80, 10, 0, 0}};
    for (const auto& r : rows) {
        SDL_WarpMouse(r.x, r.y);
        int x = 0, y = 0;
        live.get_mouse_state(&x, &y);
        EXPECT_EQ(x, r.want_x) << r.x;
        EXPECT_EQ(y, r.want_y) << r.y;
    }
}

TEST_F(playcontroller_live_test, ArrowKeysAnswerToTheirLayoutLetters) {
    const struct {
        const char* layout;
        SDLKey held, asked;
        bool down;
    } rows[] = {
        {"qwerty", SDLK_a, SDLK_LEFT, true},  {"qwerty", SDLK_w, SDLK_UP, true},
        {"qwerty", SDLK_q, SDLK_LEFT, false}, {"azerty", SDLK_q, SDLK_LEFT, true},
        {"azerty", SDLK_a, SDLK_LEFT, false}, {"qwerty", SDLK_LEFT, SDLK_LEFT, true},
        {"qwerty", SDLK_LEFT, SDLK_a, false},
    };
    for (const auto& r : rows) {
        sdl_key_map_init(r.layout);
        live.next_frame();
        Uint8* keys = SDL_GetKeyState(nullptr);
        keys[r.held] = 1;
        EXPECT_EQ(live.get_key_state(r.asked), r.down) << r.layout << " " << r.held;
        keys[r.held] = 0;
    }
    sdl_key_map_init("qwerty");
}

TEST_F(playcontroller_live_test, GameSeedIsTheCalendarTime) {
    const std::time_t before = std::time(nullptr);
    const int seed = live.randomize_game_seed();
    EXPECT_GE(seed, before);
    EXPECT_LE(seed, std::time(nullptr));
}

TEST_F(playcontroller_live_test, LongFrameIsReportedWithoutAWait) {
    live.start();
    SDL_Delay(70);
    EXPECT_GE(live.next_frame(), 0.070);
}

}  // namespace
