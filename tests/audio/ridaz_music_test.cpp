/*
 * Tests the music player against a temporary archive of Ogg songs made by oggenc. It covers the
 * song stack, the fade states that update drives, and fill_buffer's decoding, looping and gain. It
 * also covers loop point clamping, songs that fail to open, and the decoder's read, seek and tell
 * callbacks on the song bytes. Two more tests run the player and a mixer on two threads, and play
 * songs at other rates and channel counts. The player's reports go to stdout and are captured,
 * either to compare them or to keep the test output quiet.
 */
#include "audio/ridaz_music.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "audio/ridaz_mixer.h"
#include "audio/soundable_group.h"
#include "ogg_fixture.h"
#include "support/temp_folder.h"
#include "voice_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// 22050 frames at 44100 Hz; b.ogg gets half of this, 11025 frames.
constexpr int song_frames = 22050;  // half a second

// A music archive in a temporary folder with the songs the tests play:
// "a.ogg" and "b.ogg" (stereo, 44100 Hz), "mono.ogg", "three.ogg" (three channels) and
// "junk.ogg" (not Ogg at all).
class RidazMusic : public testing::Test {
  protected:
    // The working folder changes first, so make_ogg, the glob file and the glob's song names all
    // resolve inside the temporary folder.
    void SetUp() override {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        ASSERT_TRUE(make_ogg("a.ogg", song_frames));
        ASSERT_TRUE(make_ogg("b.ogg", song_frames / 2));
        ASSERT_TRUE(make_ogg("mono.ogg", 4410, 1));
        ASSERT_TRUE(make_ogg("three.ogg", 4410, 3));
        folder.write("junk.ogg", std::string(5000, 'x'));
        testing::internal::CaptureStdout();
        fileglob::create("music.glob", {"a.ogg", "b.ogg", "mono.ogg", "three.ogg", "junk.ogg"});
        glob.open("music.glob", false);
        testing::internal::GetCapturedStdout();
        // The player finds songs through this global, so it is set before any song can open.
        ridaz_music_fileglob = &glob;
        player.init();
        player.volume = 1.0;
    }
    void TearDown() override {
        // The glob is a fixture member that dies with the fixture, so the global is cleared before
        // it dangles.
        ridaz_music_fileglob = nullptr;
        std::filesystem::current_path(previous);
    }

    // Runs updates of dt until `seconds` have passed; returns the log they wrote.
    std::string run(double seconds, double dt = 0.05) {
        testing::internal::CaptureStdout();
        // The 1e-9 keeps summed steps from falling just under seconds and adding one extra update.
        // For example, six steps of 0.05 can sum to slightly less than 0.3.
        for (double t = 0; t < seconds - 1e-9; t += dt) player.update(dt);
        return testing::internal::GetCapturedStdout();
    }

    std::vector<short> fill(int frames, short start = 0) {
        std::vector<short> out(2 * frames, start);
        testing::internal::CaptureStdout();
        // The return value and the log are kept for tests that check them after the buffer.
        last_result = player.fill_buffer(out.data(), frames);
        fill_log = testing::internal::GetCapturedStdout();
        return out;
    }

    temp_folder folder;
    std::filesystem::path previous;
    fileglob glob;
    ridaz_music player;
    int last_result = 0;
    std::string fill_log;
};

// pop_song returns 0 on success and -1 with a report when the stack is already empty. Loop points
// are kept as pushed, in seconds.
TEST_F(RidazMusic, SongStackPushesPopsAndReportsOverPopping) {
    EXPECT_EQ(player.get_cur_song().name, "");
    player.push_song("a.ogg", 1, 2);
    player.push_song("b.ogg", 0, 0);
    EXPECT_EQ(player.song_stack_size(), 2);
    EXPECT_EQ(player.get_cur_song().name, "b.ogg");
    EXPECT_EQ(player.pop_song(), 0);
    EXPECT_EQ(player.get_cur_song().name, "a.ogg");
    EXPECT_EQ(player.get_cur_song().loop_end, 2);
    player.clear_songs();
    testing::internal::CaptureStdout();
    EXPECT_EQ(player.pop_song(), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* ridaz music pop song fatal: overpopping song stack\n");
    EXPECT_EQ(player.song_stack_size(), 0);
}

TEST_F(RidazMusic, OpensTheTopSongAndFadesItIn) {
    player.push_song("a.ogg", 0, 0);
    const std::string log = run(0.05);
    EXPECT_THAT(log, HasSubstr("- ridaz_music open: opened music\n--- ogg file name a.ogg\n"
                               "--- sample rate 44100\n--- audio channels 2\n"));
    EXPECT_TRUE(player.open_flag);
    EXPECT_EQ(player.fade_state, 0);
    // After 2.8 s of updates the song is still fading in (state 0). By 2.9 s it is at full level
    // (state 1, fade_level 1).
    run(2.75);
    EXPECT_EQ(player.fade_state, 0);
    run(0.1);
    EXPECT_EQ(player.fade_state, 1);
    EXPECT_EQ(player.fade_level, 1.0);
}

TEST_F(RidazMusic, ChangingTheTopFadesOutThenOpensTheNextSong) {
    player.push_song("a.ogg", 0, 0);
    // finish_fade skips the fade-in, so the next push starts from a song at full level.
    player.finish_fade();
    player.push_song("b.ogg", 0, 0);
    run(0.05);
    // A new top first fades the playing song out (state 2) and keeps it open. After about 2.9 s it
    // is closed (state 3), and the following update opens b.ogg with a fresh fade-in.
    EXPECT_EQ(player.fade_state, 2);
    EXPECT_EQ(player.playing.name, "a.ogg");
    run(2.85);
    EXPECT_FALSE(player.open_flag);
    EXPECT_EQ(player.fade_state, 3);
    run(0.05);
    EXPECT_EQ(player.playing.name, "b.ogg");
    EXPECT_EQ(player.fade_state, 0);
}

TEST_F(RidazMusic, OnlyTheTopOfTwoPushedSongsOpens) {
    player.push_song("a.ogg", 0, 0);
    player.push_song("b.ogg", 0, 0);
    // Both pushes come before any update, so a.ogg is never opened or logged.
    const std::string log = run(0.5);
    EXPECT_THAT(log, HasSubstr("--- ogg file name b.ogg\n"));
    EXPECT_THAT(log, Not(HasSubstr("a.ogg")));
    EXPECT_EQ(player.playing.name, "b.ogg");
}

TEST_F(RidazMusic, PoppingBackDuringAFadeOutLetsItFinishThenReopensFromTheStart) {
    player.push_song("a.ogg", 0, 0);
    run(0.05);
    player.finish_fade();
    player.push_song("b.ogg", 0, 0);
    run(0.05);
    ASSERT_EQ(player.fade_state, 2);
    // Popping back to a.ogg mid fade-out does not reopen it at once. The fade-out runs on, and
    // a.ogg then opens again from its start; b.ogg is never opened.
    player.pop_song();
    EXPECT_THAT(run(1), Not(HasSubstr("opened music")));
    EXPECT_EQ(player.fade_state, 2);
    EXPECT_TRUE(player.open_flag);
    const std::string log = run(2);
    EXPECT_THAT(log, HasSubstr("--- ogg file name a.ogg\n"));
    EXPECT_THAT(log, Not(HasSubstr("b.ogg")));
    EXPECT_EQ(player.playing.name, "a.ogg");
    EXPECT_EQ(player.fade_state, 0);
    EXPECT_TRUE(player.open_flag);
}

TEST_F(RidazMusic, FillDecodesTheSongScaledByTheGain) {
    player.push_song("a.ogg", 0, 0);
    player.finish_fade();
    // A loop end at the song's end makes reference_decode a plain decode of the first 1024 frames.
    const std::vector<short> expected = reference_decode("a.ogg", 1024, 0, song_frames);
    std::vector<short> out = fill(1024);
    EXPECT_EQ(last_result, 1024);
    EXPECT_EQ(out, expected);

    // Opened again from its start at half volume.
    player.volume = 0.5;
    testing::internal::CaptureStdout();
    // Opening the current song again restarts it at its beginning.
    ASSERT_EQ(player.open(player.playing), 0);
    testing::internal::GetCapturedStdout();
    out = fill(1024);
    // Every 97th sample is checked against half the reference, as an arithmetic shift: 1001 >> 1 =
    // 500, and -3 >> 1 = -2.
    for (int i = 0; i < 2048; i += 97) EXPECT_EQ(out[i], expected[i] >> 1) << i;
}

TEST_F(RidazMusic, LoopsBetweenItsLoopPointsInsideOneBuffer) {
    // Loop from 0.1 s to 0.2 s: frames 4410 to 8820; loop ends fall inside buffers.
    player.push_song("a.ogg", 0.1, 0.2);
    player.finish_fade();
    const int total = 30 * 1024;
    const std::vector<short> expected = reference_decode("a.ogg", total, 4410, 8820);
    std::vector<short> got;
    for (int b = 0; b < 30; ++b) {
        std::vector<short> out = fill(1024);
        got.insert(got.end(), out.begin(), out.end());
        EXPECT_THAT(fill_log, Not(HasSubstr("bad loop point")));
    }
    EXPECT_EQ(got, expected);
}

TEST_F(RidazMusic, LoopEndZeroLoopsOverTheWholeStream) {
    player.push_song("b.ogg", 0, 0);
    player.finish_fade();
    // 12288 frames against 11025: the wrap falls inside the eleventh buffer.
    const int total = 12 * 1024;  // more than the song's 11025 frames
    const std::vector<short> expected = reference_decode("b.ogg", total, 0, song_frames / 2);
    std::vector<short> got;
    for (int b = 0; b < 12; ++b) {
        std::vector<short> out = fill(1024);
        got.insert(got.end(), out.begin(), out.end());
    }
    EXPECT_EQ(got, expected);
}

TEST_F(RidazMusic, LoopPointsOutsideTheSongAreClamped) {
    struct loop_case {
        double start, end;
        const char* warning;
        int start_frame, end_frame;
    };
    // Traced at 44100 Hz over 22050 frames. An end of 99 s is clamped to the song's end. A start
    // of 5 s is frame 220500, not before the end, so it resets to 0. A start of -3 s becomes 0
    // without a report. The pair 0.2 to 0.1 s keeps end 4410 and resets start to 0. An end of 1e-9
    // s rounds to frame 0, which means the whole song, as does NaN.
    const loop_case cases[] = {
        {0.1, 99, "loop end is past end of song, clamping", 4410, song_frames},
        {5, 0, "loop start is not before loop end", 0, song_frames},
        {-3, 0.2, nullptr, 0, 8820},
        {0.2, 0.1, "loop start is not before loop end", 0, 4410},
        {0, 1e-9, nullptr, 0, song_frames},
        {std::nan(""), std::nan(""), nullptr, 0, song_frames},
    };
    for (const loop_case& c : cases) {
        testing::internal::CaptureStdout();
        ASSERT_EQ(player.open({"a.ogg", c.start, c.end}), 0);
        const std::string log = testing::internal::GetCapturedStdout();
        if (c.warning) {
            EXPECT_THAT(log, HasSubstr(std::string("! ridaz music open warning: ") + c.warning));
        }
        EXPECT_EQ(player.loop_start_frame, c.start_frame) << c.start;
        EXPECT_EQ(player.loop_end_frame, c.end_frame) << c.end;
        // open is called directly, not through update, so the level is set by hand for the fills
        // that follow.
        player.fade_level = 1;
        for (int b = 0; b < 30; ++b) EXPECT_EQ(fill(1024).size(), 2048u);
    }
}

TEST_F(RidazMusic, SilentWhenVolumeIsZeroOrNothingIsOpen) {
    std::vector<short> out = fill(1024, 55);
    // With nothing open, fill returns 0 and leaves the 55s in place.
    EXPECT_EQ(last_result, 0);
    EXPECT_EQ(out, std::vector<short>(2048, 55));
    player.push_song("a.ogg", 0, 0);
    player.finish_fade();
    player.volume = 0;
    out = fill(1024, 55);
    EXPECT_EQ(last_result, 0);
    EXPECT_EQ(out, std::vector<short>(2048, 55));
    // At volume 0 nothing is decoded, so the read position stays at 0.
    EXPECT_EQ(player.pos, 0);
}

TEST_F(RidazMusic, MuteRampsTheLevelBothWays) {
    player.push_song("a.ogg", 0, 0);
    player.set_mute(true);
    // Muting ramps the level down, still above 0 after 0.25 s and at 0 by 0.3 s. Unmuting ramps it
    // back to 1 within 0.3 s.
    run(0.25);
    EXPECT_GT(player.mute_level, 0);
    run(0.05);
    EXPECT_EQ(player.mute_level, 0);
    player.finish_fade();
    EXPECT_EQ(fill(1024), std::vector<short>(2048, 0));
    player.set_mute(false);
    run(0.3);
    EXPECT_EQ(player.mute_level, 1);
}

TEST_F(RidazMusic, SongThatFailsToOpenIsRetriedOnlyWhenTheStackChanges) {
    struct bad_song {
        const char* name;
        const char* report;
    };
    const bad_song cases[] = {
        {"missing.ogg",
         "* ridaz music open fatal: song ``missing.ogg'' does not exist in fileglob\n"},
        {"three.ogg",
         "* ridaz music open fatal: ogg has 3 channels, not 1 or 2; opening three.ogg\n"},
        {"junk.ogg",
         "! ridaz music open fatal: ogg error -132 on ov_open; opening junk.ogg\n"
         "--- Bitstream is not vorbis data (OV_ENOTVORBIS)\n"},
    };
    for (const bad_song& c : cases) {
        player.push_song(c.name, 0, 0);
        // Twenty updates give exactly one report, so a failed song is not retried while it stays
        // on top.
        EXPECT_EQ(run(1), c.report);
        EXPECT_FALSE(player.open_flag);
        EXPECT_EQ(player.fade_level, 0);
        // Once something else has been on top, the song is tried again.
        player.push_song("", 0, 0);
        run(0.05);
        player.pop_song();
        EXPECT_EQ(run(0.05), c.report);
        // A reset empties the stack; the same song pushed again is tried again, once.
        player.clear_songs();
        player.push_song(c.name, 0, 0);
        EXPECT_EQ(run(1), c.report);
        player.pop_song();
    }
    // The failures leave the player able to open a good song afterwards.
    player.push_song("a.ogg", 0, 0);
    run(0.05);
    EXPECT_TRUE(player.open_flag);
}

TEST_F(RidazMusic, EmptyNameOnTopFadesOutAndStaysSilent) {
    player.push_song("a.ogg", 0, 0);
    player.finish_fade();
    player.push_song("", 0, 0);
    // An empty name fades the playing song out and closes it, and nothing opens while it stays on
    // top. Popping it reopens a.ogg.
    run(3);
    EXPECT_FALSE(player.open_flag);
    run(1);
    EXPECT_FALSE(player.open_flag);
    player.pop_song();
    run(0.05);
    EXPECT_TRUE(player.open_flag);
}

TEST_F(RidazMusic, DecoderCallbacksStayInsideTheSongBytes) {
    player.data = byte_vector(100, 7);
    player.read_pos = 0;
    struct seek_case {
        ogg_int64_t offset;
        int whence;
        int result;
        size_t pos;
    };
    // Traced on 100 bytes. SET 40 gives 40; CUR +10 gives 50; END -10 gives 90. Targets below 0 or
    // past 100 return -1 and leave the position where it was: SET 101, SET -1, CUR +11 and END +1.
    // END 0 reaches exactly 100. CUR with INT64_MIN or INT64_MAX and an unknown whence are also
    // refused.
    const seek_case seeks[] = {
        {40, SEEK_SET, 0, 40},          {10, SEEK_CUR, 0, 50},  {-10, SEEK_END, 0, 90},
        {101, SEEK_SET, -1, 90},        {-1, SEEK_SET, -1, 90}, {11, SEEK_CUR, -1, 90},
        {0, SEEK_END, 0, 100},          {1, SEEK_END, -1, 100}, {INT64_MIN, SEEK_CUR, -1, 100},
        {INT64_MAX, SEEK_CUR, -1, 100}, {0, 99, -1, 100},
    };
    for (const seek_case& s : seeks) {
        EXPECT_EQ(ridaz_music::ov_callback_seek_func(&player, s.offset, s.whence), s.result)
            << s.offset;
        EXPECT_EQ(static_cast<size_t>(ridaz_music::ov_callback_tell_func(&player)), s.pos);
    }
    char buffer[128];
    // At the end of the bytes a read returns 0; from 70 it returns the 30 bytes left.
    EXPECT_EQ(ridaz_music::ov_callback_read_func(buffer, 1, 64, &player), 0u);
    ridaz_music::ov_callback_seek_func(&player, 70, SEEK_SET);
    EXPECT_EQ(ridaz_music::ov_callback_read_func(buffer, 1, 64, &player), 30u);
    ridaz_music::ov_callback_seek_func(&player, 0, SEEK_SET);
    // A size whose product with the count overflows still reads only the 100 bytes there are.
    EXPECT_EQ(ridaz_music::ov_callback_read_func(buffer, SIZE_MAX, 4, &player), 100u);
}

TEST_F(RidazMusic, WithoutInitNothingOpens) {
    ridaz_music off;
    off.push_song("a.ogg", 0, 0);
    testing::internal::CaptureStdout();
    off.update(1);
    EXPECT_EQ(off.open({"a.ogg", 0, 0}), -1);
    EXPECT_EQ(off.close(), -1);
    // The log holds exactly one report from open and one from close, so update without init
    // reports nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* ridaz music open fatal: init flag not set\n"
              "* ridaz music close fatal: init flag not set\n");
    EXPECT_FALSE(off.open_flag);
}

}  // namespace

namespace {

TEST_F(RidazMusic, StreamThatDeliversNothingIsClosedNotSpunOn) {
    player.push_song("a.ogg", 0, 0);
    player.finish_fade();
    // The decoder loses its bytes: every read after what it has buffered comes back empty.
    player.data.clear();
    // Each of the forty fills must return rather than loop waiting for data.
    for (int b = 0; b < 40; ++b) EXPECT_EQ(fill(1024).size(), 2048u);
    const std::string log = run(1);
    // The next update closes the song with a report and does not reopen it.
    EXPECT_THAT(log, HasSubstr("* ridaz music fill buffer fatal: stream delivers nothing; "
                               "closing ``a.ogg''\n"));
    EXPECT_FALSE(player.open_flag);
    EXPECT_THAT(log, Not(HasSubstr("opened music")));
}

}  // namespace

namespace {

// The device callback's work on a thread of its own while the main thread starts, changes
// and stops voices and switches songs; run under ThreadSanitizer this shows every shared
// value is locked or atomic.
TEST_F(RidazMusic, AudioThreadMixesWhileTheMainThreadChangesEverything) {
    ridaz_mixer m;
    m.init(20);
    init_soundable_groups();
    ref<soundable_group> sway = get_soundable_group("sway");
    ref<sample> tone = make_sample(std::vector<int16_t>(3000, 2000));
    ref<sample> loop = make_sample(std::vector<int16_t>(3000, -2000), true, 100, 2900);
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<short> buffer(2048);
        while (running.load()) {
            std::fill(buffer.begin(), buffer.end(), short{0});
            player.fill_buffer(buffer.data(), 1024);
            m.mix_stereo_data(buffer.data(), 1024);
            blocks.fetch_add(1);
        }
    });
    testing::internal::CaptureStdout();
    // Runs at least 400 main-thread frames, and longer if needed until the audio thread has mixed
    // 200 blocks.
    for (int frame = 0; frame < 400 || blocks.load() < 200; ++frame) {
        // Every 40 frames a song is pushed, alternating a.ogg and b.ogg, with loop points 0.01 s
        // to 0.1 s (frames 441 to 4410). Twenty frames later, a song is popped while more than one
        // is stacked.
        if (frame % 40 == 0) player.push_song(frame % 80 ? "a.ogg" : "b.ogg", 0.01, 0.1);
        if (frame % 40 == 20 && player.song_stack_size() > 1) player.pop_song();
        player.set_mute(frame % 100 > 50);
        player.volume = frame % 7 ? 0.8 : 0.0;
        if (frame % 150 == 0) player.finish_fade();
        player.update(0.2);
        m.set_global_amp(frame % 5 ? 1.0 : 3.0);
        m.set_sample_rate(frame % 3 ? 1.0 : 0.5);
        ref<ridaz_voice> voice = m.allocate_voice();
        if (voice) {
            voice->init(frame % 2 ? tone : loop);
            // Rates run from 0.5 to 3.5 and pans from 0 to 1. Every third voice is stopped right
            // after it starts, still within its pre-delay of up to 299.
            voice->set_params(0.5 + frame % 4, 1, (frame % 5) / 4.0);
            voice->set_pre_delay(frame % 300);
            voice->ready();
            if (sway->can_add()) sway->add(voice);
            if (frame % 3 == 0) voice->stop(voice->get_generation());
        }
        m.update(0.02, 44100);
        update_soundable_groups(0.02);
        m.count_voices_used();
        std::this_thread::yield();
    }
    // The audio thread is joined before the player and mixer are closed, so nothing else touches
    // them.
    running.store(false);
    audio.join();
    testing::internal::GetCapturedStdout();
    if (player.open_flag) player.close();
    m.stop();
    EXPECT_GE(blocks.load(), 200);
}

}  // namespace

namespace {

// The frequency of a channel of interleaved stereo at 44100 Hz, from its first and last
// rising zero crossings (interpolated between frames).
double measured_frequency(const std::vector<short>& stereo, int channel) {
    double first = -1, last = -1;
    // Starting the count at -1 makes it the number of whole periods between the first and last
    // crossing.
    int cycles = -1;
    for (size_t f = 1; f < stereo.size() / 2; ++f) {
        const double a = stereo[2 * (f - 1) + channel], b = stereo[2 * f + channel];
        if (a < 0 && b >= 0) {
            // The crossing is interpolated between the two frames. With a = -100 and b = 300, it
            // lies 0.25 of a frame past f - 1.
            const double at = (f - 1) + a / (a - b);
            if (first < 0) first = at;
            last = at;
            ++cycles;
        }
    }
    return cycles > 0 ? cycles * 44100.0 / (last - first) : 0;
}

// The largest absolute sample on one channel of interleaved stereo.
double peak(const std::vector<short>& stereo, int channel) {
    int most = 0;
    for (size_t f = 0; f < stereo.size() / 2; ++f)
        most = std::max(most, std::abs(int(stereo[2 * f + channel])));
    return most;
}

}  // namespace

// Songs at other rates than the mixer's, and mono songs, play at their pitch on the right
// channels: one second of 440 Hz (left only in stereo) at 22050, 44100 and 48000 Hz.
TEST(RidazMusicRates, SongsOfAnyCommonRateAndMonoPlayAtTheirPitch) {
    // A folder of its own, outside the fixture, since the songs differ per rate.
    temp_folder folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    struct rate_case {
        int rate;
        int channels;
    };
    const rate_case cases[] = {{22050, 1}, {22050, 2}, {44100, 1},
                               {44100, 2}, {48000, 1}, {48000, 2}};
    std::vector<std::string> names;
    for (const rate_case& c : cases) {
        std::vector<int16_t> pcm;
        for (int f = 0; f < c.rate; ++f) {
            // One second of 440 Hz at amplitude 12000. In stereo the right channel is written as
            // 0.
            pcm.push_back(static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * f / c.rate)));
            if (c.channels == 2) pcm.push_back(0);
        }
        const std::string name = std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".ogg";
        write_wav(name + ".wav", pcm, c.channels, c.rate);
        ASSERT_EQ(std::system(("oggenc -Q -o '" + name + "' '" + name + ".wav'").c_str()), 0);
        names.push_back(name);
    }
    testing::internal::CaptureStdout();
    fileglob glob;
    fileglob::create("music.glob", names);
    glob.open("music.glob", false);
    ridaz_music_fileglob = &glob;
    for (size_t i = 0; i < names.size(); ++i) {
        const rate_case& c = cases[i];
        SCOPED_TRACE(names[i]);
        ridaz_music player;
        player.init();
        player.volume = 1.0;
        // 0.25 s and 0.75 s are 110 and 330 whole cycles of 440 Hz, so each wrap joins the tone in
        // phase.
        player.push_song(names[i], 0.25, 0.75);
        player.update(0.05);
        player.finish_fade();
        ASSERT_TRUE(player.open_flag);
        // Loop points are seconds whatever the rate.
        EXPECT_EQ(player.loop_start_frame, c.rate / 4);
        EXPECT_EQ(player.loop_end_frame, c.rate * 3 / 4);
        std::vector<short> out(2 * 44100);
        // One second at the output's 44100 Hz, whatever the song's own rate, crosses the loop end
        // once.
        ASSERT_EQ(player.fill_buffer(out.data(), 44100), 44100);
        EXPECT_NEAR(measured_frequency(out, 0), 440.0, 1.0);
        if (c.channels == 1) {
            // A mono song plays on both channels at 440 Hz.
            EXPECT_NEAR(measured_frequency(out, 1), 440.0, 1.0);
        } else {
            // A stereo song's silent right channel stays under 300, against a left peak above
            // 10000.
            EXPECT_LT(peak(out, 1), 300);
        }
        EXPECT_GT(peak(out, 0), 10000);
        // The stack is emptied and ten seconds of updates run before this player goes out of
        // scope.
        player.clear_songs();
        player.update(10);
    }
    testing::internal::GetCapturedStdout();
    ridaz_music_fileglob = nullptr;
    std::filesystem::current_path(previous);
}
