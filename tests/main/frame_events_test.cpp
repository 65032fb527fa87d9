// The frame loop's event handling: what reaches the play mode from the controller, and the
// playback keys taken straight from SDL's queue (dummy video driver, no window).
#include "shell/frame_loop.h"
#include "shell/globals.h"
#include "shell/play.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "support/process_values.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <vector>

namespace {

SDL_Event key_down(SDLKey key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

SDL_Event quit_event() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// Hands out a fixed list of events.
class listed_events : public playcontroller {
  public:
    std::deque<SDL_Event> events;
    bool poll_event(SDL_Event* event) override {
        if (events.empty()) return false;
        *event = events.front();
        events.pop_front();
        return true;
    }
};

// Keeps the keys it is offered; one key switches to the story mode.
class noting_mode : public play {
  public:
    std::vector<int> keys;
    SDLKey switch_key = SDLK_UNKNOWN;
    bool notice(SDL_Event* event) override {
        keys.push_back(event->type == SDL_KEYDOWN ? event->key.keysym.sym : -event->type);
        if (event->type == SDL_KEYDOWN && event->key.keysym.sym == switch_key)
            playmode::cur_mode = playmode::story_mode;
        return true;
    }
};

class FrameEvents : public testing::Test {
  protected:
    void SetUp() override {
        values.set(control, &events);
        values.set(playmode::title, &title);
        values.set(playmode::story, &story);
        values.set(playmode::cur_mode, playmode::title_mode);
        values.set(quit_flag, false);
    }
    listed_events events;
    noting_mode title, story;
    process_values values;
};

}  // namespace

TEST_F(FrameEvents, QuitIsNotOfferedButLaterEventsAreAndDebugKeysNeverAre) {
    events.events = {key_down(SDLK_a),   quit_event(),       key_down(SDLK_F7), key_down(SDLK_F8),
                     key_down(SDLK_F12), key_down(SDLK_F11), key_down(SDLK_b)};
    take_frame_events(&title);
    EXPECT_TRUE(quit_flag);
    EXPECT_EQ(title.keys, (std::vector<int>{SDLK_a, SDLK_F11, SDLK_b}));
}

TEST_F(FrameEvents, AModeChangeLeavesTheRestForTheNextFrameAndTheNewMode) {
    title.switch_key = SDLK_RETURN;
    events.events = {key_down(SDLK_a), key_down(SDLK_RETURN), key_down(SDLK_b)};
    take_frame_events(&title);
    EXPECT_EQ(title.keys, (std::vector<int>{SDLK_a, SDLK_RETURN}));
    take_frame_events(playmode::cur_play());
    EXPECT_EQ(story.keys, (std::vector<int>{SDLK_b}));
}

TEST(PlaybackKeys, ArrowsScaleTheWaitF11DumpsF12QuitsTheRestIsDropped) {
    // The window-less driver for this test only: the games that later tests of this binary
    // start inherit the environment.
    struct dummy_video {
        const char* before = std::getenv("SDL_VIDEODRIVER");
        const std::string kept = before ? before : "";
        dummy_video() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
        ~dummy_video() {
            if (before)
                setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
            else
                unsetenv("SDL_VIDEODRIVER");
        }
    } video;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
    process_values values;
    values.set(playback_time_factor, 1.0);
    values.set(frame_dumping, false);
    values.set(quit_flag, false);
    for (SDLKey key : {SDLK_UP, SDLK_UP}) {
        SDL_Event e = key_down(key);
        SDL_PushEvent(&e);
    }
    SDL_Event q = quit_event();
    SDL_PushEvent(&q);
    take_playback_keys();
    EXPECT_DOUBLE_EQ(playback_time_factor, 2.25);
    EXPECT_FALSE(quit_flag);
    SDL_Event e = key_down(SDLK_DOWN);
    SDL_PushEvent(&e);
    e = key_down(SDLK_F11);
    SDL_PushEvent(&e);
    take_playback_keys();
    EXPECT_DOUBLE_EQ(playback_time_factor, 1.5);
    EXPECT_TRUE(frame_dumping);
    e = key_down(SDLK_F12);
    SDL_PushEvent(&e);
    take_playback_keys();
    EXPECT_TRUE(quit_flag);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
    SDL_Quit();
}
