// The live controller's answers from real SDL state (dummy video driver): the mouse relative
// to the letterboxed view, arrow keys answered by their layout letters, the time seed; and
// from a test's clock, the frame times and the waits toward the frame minimum.
#include <gtest/gtest.h>

#include <ctime>
#include <numeric>
#include <vector>

#include "SDL.h"
#include "shell/globals.h"
#include "shell/playcontroller_live.h"
#include "shell_fixture.h"
#include "util/key_names.h"
#include "render/screen_geometry.h"

namespace {

// A clock that stands still until a test moves it; a wait moves it by the time waited.
struct test_clock {
    static inline uint32_t now = 0;
    static inline std::vector<uint32_t> waits;
    static uint32_t ticks() { return now; }
    static void delay(uint32_t ms) {
        waits.push_back(ms);
        now += ms;
    }
    // Set to `start`, no wait yet.
    static frame_clock at(uint32_t start) {
        now = start;
        waits.clear();
        return {ticks, delay};
    }
};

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
    playcontroller_live timed(test_clock::at(1000));
    timed.start();
    test_clock::now += 70;
    EXPECT_DOUBLE_EQ(timed.next_frame(), 0.070);
    EXPECT_TRUE(test_clock::waits.empty());
}

// Each frame reports the time since the frame before read the clock, so the reports add up to
// the clock's time; a frame shorter than the minimum waits the rest, which the next frame
// reports.
TEST_F(playcontroller_live_test, FramesAddUpToTheClocksTimeAndShortOnesWaitTheRest) {
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "-goslow" : "at full speed");
        goslow_flag = slow;
        const uint32_t minimum = slow ? 50 : 25;
        EXPECT_EQ(playcontroller_live::frame_minimum_ms(), minimum);
        playcontroller_live timed(test_clock::at(5000));
        timed.start();
        std::vector<double> reported;
        uint32_t last_reading = 0;
        for (int frame = 0; frame < 6; ++frame) {
            test_clock::now += 10;  // the frame's work
            last_reading = test_clock::now;
            reported.push_back(timed.next_frame());
        }
        // A frame of 10 ms waits; the next one reports that wait with its own work, the
        // minimum, and needs none.
        const double short_frame = 0.010, waited_frame = minimum / 1000.0;
        EXPECT_EQ(reported, (std::vector<double>{short_frame, waited_frame, short_frame,
                                                 waited_frame, short_frame, waited_frame}));
        EXPECT_EQ(test_clock::waits, std::vector<uint32_t>(3, minimum - 10));
        EXPECT_DOUBLE_EQ(std::accumulate(reported.begin(), reported.end(), 0.0),
                         (last_reading - 5000) / 1000.0);
    }
    goslow_flag = false;
}

}  // namespace
