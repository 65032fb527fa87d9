// The frame loop's event handling: what reaches the play mode from the controller, and the
// playback keys and quits taken straight from SDL's queue (dummy video driver, no window).
#include "shell/frame_loop.h"
#include "shell/globals.h"
#include "shell/quit_signals.h"
#include "shell/playback_keys.h"
#include "shell/play.h"
#include "shell/playcontroller.h"
#include "shell/playmode.h"
#include "support/process_values.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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

// With no mode current (a script set a word no mode answers to) a quit still ends the game, and
// the other events are taken and dropped.
TEST_F(FrameEvents, WithNoModeAQuitStillEndsTheGameAndTheRestIsDropped) {
    values.set(playmode::cur_mode, playmode::none);
    events.events = {key_down(SDLK_a), quit_event(), key_down(SDLK_b)};
    take_frame_events(playmode::cur_play());
    EXPECT_TRUE(quit_flag);
    EXPECT_TRUE(events.events.empty());
    EXPECT_TRUE(title.keys.empty());
    EXPECT_TRUE(story.keys.empty());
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

// A hang-up, SIGTERM and SIGINT reach the game as SDL's quit event, from the game's own handler
// (SDL's, which SDL_Init installs for SIGTERM and SIGINT, queues the event inside the handler),
// when the signal was not ignored; a game started with nohup keeps ignoring it. Shut-down puts
// the default back.
TEST_F(PlaybackKeys, AQuitSignalIsAQuitUnlessIgnored) {
    // Installing takes all three over: each one's first action is read before any is.
    const int signals[] = {SIGHUP, SIGTERM, SIGINT};
    struct sigaction kept[3]{};
    for (int n = 0; n < 3; ++n) sigaction(signals[n], nullptr, &kept[n]);
    for (int n = 0; n < 3; ++n) {
        const int signal = signals[n];
        // SDL_Init in the fixture gave SIGTERM and SIGINT SDL's handler.
        std::vector<void (*)(int)> starts = {SIG_DFL, SIG_IGN};
        if (signal != SIGHUP) {
            ASSERT_NE(kept[n].sa_handler, SIG_DFL) << strsignal(signal);
            starts.push_back(kept[n].sa_handler);
        }
        for (const auto start : starts) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (start == SIG_DFL   ? " at its default"
                                                           : start == SIG_IGN ? " ignored"
                                                                              : " SDL's"));
            quit_flag = quit_event_flag = playback_stopped = false;
            std::signal(signal, start);
            quit_signals_install();
            std::raise(signal);
            // The handler queues nothing itself: the next poll queues the quit.
            EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_QUITMASK), 0);
            take_playback_keys();
            EXPECT_EQ(quit_event_flag, start != SIG_IGN);
            quit_signals_remove();
            struct sigaction now {};
            sigaction(signal, nullptr, &now);
            EXPECT_EQ(now.sa_handler, start == SIG_IGN ? SIG_IGN : SIG_DFL);
        }
    }
    for (int n = 0; n < 3; ++n) sigaction(signals[n], &kept[n], nullptr);
}

// A hang-up that finds SDL's queue full is not lost: a later poll queues its quit.
TEST_F(PlaybackKeys, AHangUpWaitsForRoomInAFullQueue) {
    struct sigaction kept {};
    sigaction(SIGHUP, nullptr, &kept);
    std::signal(SIGHUP, SIG_DFL);
    quit_signals_install();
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
    quit_signals_remove();
    sigaction(SIGHUP, &kept, nullptr);
}

// A quit signal that another thread takes, before the main thread even starts to wait, still
// ends the main thread's wait: the next tick fails the call with EINTR.
TEST_F(PlaybackKeys, AQuitSignalTakenByAnotherThreadEndsTheMainThreadsWait) {
    struct sigaction kept {};
    sigaction(SIGHUP, nullptr, &kept);
    std::signal(SIGHUP, SIG_DFL);
    quit_signals_install();
    int silent[2];
    ASSERT_EQ(pipe(silent), 0);
    // A wait that nothing ends gets a byte after a minute, so that the test fails, not hangs.
    std::mutex lock;
    std::condition_variable ended;
    bool read_over = false;
    std::thread rescue([&] {
        std::unique_lock<std::mutex> held(lock);
        if (!ended.wait_for(held, std::chrono::minutes(1), [&] { return read_over; })) {
            EXPECT_EQ(write(silent[1], "x", 1), 1);
        }
    });
    std::thread([] { std::raise(SIGHUP); }).join();
    char byte = 0;
    const ssize_t got = read(silent[0], &byte, 1);
    const int error = errno;
    {
        std::lock_guard<std::mutex> held(lock);
        read_over = true;
    }
    ended.notify_one();
    rescue.join();
    EXPECT_EQ(got, -1);
    EXPECT_EQ(error, EINTR) << std::strerror(error);
    quit_signals_remove();
    close(silent[0]);
    close(silent[1]);
    sigaction(SIGHUP, &kept, nullptr);
}
