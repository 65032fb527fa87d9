// The frame loop's event handling: what reaches the play mode from the controller, and the
// playback keys and quits taken straight from SDL's queue (dummy video driver, no window).
#include "shell/frame_loop.h"
#include "shell/globals.h"
#include "shell/hangup_quit.h"
#include "shell/playback_keys.h"
#include "shell/play.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "support/process_values.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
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

// SDL's queue through its window-less driver, and the flags the playback keys change.
class PlaybackKeys : public testing::Test {
  protected:
    void SetUp() override {
        // For this test only: the games that later tests of this binary start inherit the
        // environment.
        const char* before = std::getenv("SDL_VIDEODRIVER");
        kept_driver = before ? std::optional<std::string>(before) : std::nullopt;
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(64, 64, 0, 0), nullptr) << SDL_GetError();
        values.set(playback_time_factor, 1.0);
        values.set(frame_dumping, false);
        values.set(quit_flag, false);
        values.set(quit_event_flag, false);
        values.set(playback_stopped, false);
    }
    void TearDown() override {
        SDL_Quit();
        if (kept_driver)
            setenv("SDL_VIDEODRIVER", kept_driver->c_str(), 1);
        else
            unsetenv("SDL_VIDEODRIVER");
    }
    static void push(SDL_Event e) { SDL_PushEvent(&e); }

    std::optional<std::string> kept_driver;
    process_values values;
};

TEST_F(PlaybackKeys, ArrowsScaleTheWaitF11DumpsTheRestIsDropped) {
    for (SDLKey key : {SDLK_UP, SDLK_UP, SDLK_b}) push(key_down(key));
    take_playback_keys();
    EXPECT_DOUBLE_EQ(playback_time_factor, 2.25);
    push(key_down(SDLK_DOWN));
    push(key_down(SDLK_F11));
    take_playback_keys();
    EXPECT_DOUBLE_EQ(playback_time_factor, 1.5);
    EXPECT_TRUE(frame_dumping);
    EXPECT_FALSE(quit_flag);
    SDL_Event left;
    EXPECT_EQ(SDL_PollEvent(&left), 0);
}

// F12 and a quit event (the close box, a signal) stop a playback; only a quit is a quit event,
// said on its "-" line. In the frame whose replay already ended the run (quit_flag set by its
// exit() or recorded quit) nothing is stopped: the replay's shut-down answers are still read.
TEST_F(PlaybackKeys, F12AndAQuitStopThePlayback) {
    struct row {
        const char* name;
        SDL_Event event;
        bool run_ended_by_replay;
        bool stopped;
        bool quit_event;
    };
    const row rows[] = {
        {"F12", key_down(SDLK_F12), false, true, false},
        {"a quit", quit_event(), false, true, true},
        {"F12 as the replay ends", key_down(SDLK_F12), true, false, false},
        {"a quit as the replay ends", quit_event(), true, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        quit_flag = r.run_ended_by_replay;
        quit_event_flag = playback_stopped = false;
        push(r.event);
        testing::internal::CaptureStdout();
        take_playback_keys();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(quit_flag);
        EXPECT_EQ(playback_stopped, r.stopped);
        EXPECT_EQ(quit_event_flag, r.quit_event);
        EXPECT_EQ(
            out.find("- main: got sdl quit command, stopping the playback\n") != std::string::npos,
            r.quit_event)
            << out;
    }
}

// A hang-up reaches the game as SDL's quit event, when SIGHUP was at its default; a game
// started with nohup keeps ignoring it. Shut-down puts the default back.
TEST_F(PlaybackKeys, AHangUpIsAQuitUnlessIgnored) {
    struct sigaction kept {};
    sigaction(SIGHUP, nullptr, &kept);
    for (const auto handler : {SIG_DFL, SIG_IGN}) {
        SCOPED_TRACE(handler == SIG_DFL ? "at its default" : "ignored");
        quit_flag = quit_event_flag = playback_stopped = false;
        std::signal(SIGHUP, handler);
        hangup_quit_install();
        std::raise(SIGHUP);
        take_playback_keys();
        EXPECT_EQ(quit_event_flag, handler == SIG_DFL);
        hangup_quit_remove();
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        EXPECT_EQ(now.sa_handler, handler);
    }
    sigaction(SIGHUP, &kept, nullptr);
}

// A hang-up that finds SDL's queue full is not lost: a later poll queues its quit.
TEST_F(PlaybackKeys, AHangUpWaitsForRoomInAFullQueue) {
    struct sigaction kept {};
    sigaction(SIGHUP, nullptr, &kept);
    std::signal(SIGHUP, SIG_DFL);
    hangup_quit_install();
    SDL_Event filler{};
    filler.type = SDL_USEREVENT;
    int queued = 0;
    while (SDL_PushEvent(&filler) == 0) ++queued;
    ASSERT_GT(queued, 0);
    std::raise(SIGHUP);
    bool quit_seen = false;
    SDL_Event event;
    for (int polls = 0; polls <= queued + 1 && poll_sdl_event(&event); ++polls)
        quit_seen = quit_seen || event.type == SDL_QUIT;
    EXPECT_TRUE(quit_seen);
    hangup_quit_remove();
    sigaction(SIGHUP, &kept, nullptr);
}
