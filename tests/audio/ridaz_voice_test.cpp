/*
 * Checks how ridaz_voice mixes a sample into a stereo block of shorts: the fade-in and fade-out of
 * its gains, pan and master gain, clamping of its parameters, saturation, one-shot and looping
 * ends, pre-delay, long positions, bad speeds, the low-pass filter and the messages of a voice
 * used out of order. The gains work in units of 1/16384 and move 16 per frame toward their
 * targets, so most expected values are worked out by hand from that. plain_voice then writes the
 * whole per-frame algorithm out with 64-bit products, and one test checks the mixer against it
 * block by block over varied rates, gains and loops. The last test loads a sample by file name
 * through a loader over a temporary folder.
 */
#include "audio/ridaz_voice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "ogg_fixture.h"
#include "support/temp_folder.h"
#include "util/loader.h"
#include "voice_fixture.h"

namespace {

using ::testing::HasSubstr;

// A flat signal lets each output value be read directly as sample times gain.
std::vector<int16_t> constant(int frames, int16_t value) {
    return generated(frames, [=](int) { return value; });
}

// A voice mixed for one block first, so that its gains have reached their targets.
std::vector<short> steady_block(ridaz_voice& voice, double amp = 1, double speed = 1) {
    mix_block(voice, amp, speed);
    return mix_block(voice, amp, speed);
}

// With amp 1 the sample is doubled to 2000 and the centre target gain is 8192; frame 0 has gain
// 16, so 2000 x 16 >> 14 = 1, and frame 1 has 32 giving 3. The target is reached at frame 511,
// since 16 x 512 = 8192, and from there 2000 x 8192 >> 14 = 1000.
TEST(RidazVoice, FadesInFromSilenceThenReproducesTheSampleAtCentrePan) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(4096, 1000)));
    std::vector<short> out = mix_block(*voice);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[4], 5);
    EXPECT_EQ(out[6], 7);
    EXPECT_LT(out[2 * 510], 1000);
    for (int f = 511; f < block_frames; ++f) {
        ASSERT_EQ(out[2 * f], 1000) << f;
        ASSERT_EQ(out[2 * f + 1], 1000) << f;
    }
}

TEST(RidazVoice, PlaysOneSampleFramePerOutputFrameStartingAtFrameOne) {
    // Distinct values inside the 16-bit range make any off-by-one frame show as a mismatch.
    auto ramp = [](int i) { return static_cast<int16_t>((i * 37) % 20000 - 10000); };
    ref<ridaz_voice> voice = ready_voice(make_sample(generated(4096, ramp)));
    std::vector<short> out = steady_block(*voice);
    // After one block the position is 1024; the next frame advances before it reads.
    for (int f = 0; f < block_frames; ++f) {
        ASSERT_EQ(out[2 * f], ramp(1025 + f)) << f;
        ASSERT_EQ(out[2 * f + 1], ramp(1025 + f)) << f;
    }
}

TEST(RidazVoice, PanSplitsTheGainLinearlyBetweenTheChannels) {
    struct pan_case {
        double pan;
        int left, right;  // gains of 16384
    };
    for (pan_case c : {pan_case{0, 16384, 0}, pan_case{0.25, 12288, 4096},
                       pan_case{0.5, 8192, 8192}, pan_case{1, 0, 16384}}) {
        // The arguments after the sample are rate, volume and pan, as the clamp test below spells
        // out.
        ref<ridaz_voice> voice = ready_voice(make_sample(constant(4096, -3001)), 1, 1, c.pan);
        std::vector<short> out = steady_block(*voice);
        const int s = -3001 * 2;  // master gain 1 doubles, the pan gains halve at centre
        // The shift rounds down, so a negative product does too: -6002 x 12288 >> 14 is -4501.5
        // rounded down to -4502.
        EXPECT_EQ(out[100], (s * c.left) >> 14) << c.pan;
        EXPECT_EQ(out[101], (s * c.right) >> 14) << c.pan;
    }
}

TEST(RidazVoice, ParametersAreClampedToTheirRanges) {
    // Rate 20 plays at 16, volume 2 at 1, pan -1 at 0 (left only); NaN counts as the bound below.
    auto ramp = [](int i) { return static_cast<int16_t>(i / 16); };
    ref<ridaz_voice> voice = ready_voice(make_sample(generated(40000, ramp)), 20, 2, -1);
    std::vector<short> out = steady_block(*voice);
    // 16 x 1025 = 16400 reads 1025, doubled by the master gain to 2050 on the left.
    EXPECT_EQ(out[0], 2 * ramp(16 * 1025));
    EXPECT_EQ(out[1], 0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    ref<ridaz_voice> quiet = ready_voice(make_sample(constant(4096, 1000)), nan, nan, nan);
    std::vector<short> silent = steady_block(*quiet);
    EXPECT_EQ(silent, std::vector<short>(2 * block_frames, 0));
    // 4096 frames outlast the two blocks, so the silent voice is still playing rather than
    // finished.
    EXPECT_FALSE(quiet->is_done());
}

TEST(RidazVoice, AdditionSaturatesAtTheSixteenBitLimits) {
    for (int16_t full : {int16_t(32767), int16_t(-32768)}) {
        ref<ridaz_voice> voice = ready_voice(make_sample(constant(4096, full)));
        mix_block(*voice);
        // The last argument is the value the buffer already holds, so the voice's full-scale
        // output is added on top of a full-scale buffer: 65534 clamps to 32767 and -65536 to
        // -32768.
        std::vector<short> out = mix_block(*voice, 1, 1, full);
        EXPECT_EQ(out[10], full);
        EXPECT_EQ(out[11], full);
    }
}

TEST(RidazVoice, HighMasterGainSaturatesInsteadOfWrapping) {
    // 16384 x gain 8 on one channel is 2^32 in the channel product: it must clip, not wrap to 0.
    struct gain_case {
        double amp;
        short expected;
    };
    // Amp 2.5 gives 16384 x 40960 >> 13 = 81920, well over the limit; amp 9 is capped like 8; a
    // negative amp and NaN give a master gain of 0 and so silence.
    for (gain_case c : {gain_case{8, 32767}, gain_case{9, 32767}, gain_case{2.5, 32767},
                        gain_case{-1, 0}, gain_case{std::nan(""), 0}}) {
        ref<ridaz_voice> voice = ready_voice(make_sample(constant(4096, 16384)), 1, 1, 0);
        std::vector<short> out = steady_block(*voice, c.amp);
        EXPECT_EQ(out[40], c.expected) << c.amp;
    }
}

// After one block the gains sit at 8192; stop aims them at 0, so frame 0 already has 8176, frame
// 500 has 176 and frame 511 reaches 0.
TEST(RidazVoice, GainsRampDownOverHalfABlockAfterStop) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(8000, 1000)));
    mix_block(*voice);
    voice->stop();
    std::vector<short> out = mix_block(*voice);
    EXPECT_EQ(out[0], (2000 * (8192 - 16)) >> 14);
    EXPECT_GT(out[2 * 500], 0);
    EXPECT_EQ(out[2 * 511], 0);
    EXPECT_EQ(out[2 * 1000], 0);
    // A stopped one-shot sample plays on silently to its end before the voice is free.
    EXPECT_FALSE(voice->is_done());
    // 2048 frames are already played, and eight more blocks pass the 8000-frame end.
    for (int i = 0; i < 8 && !voice->is_done(); ++i) mix_block(*voice);
    EXPECT_TRUE(voice->is_done());
}

// Output frame f reads sample frame f + 1, so frame 98 reads the last frame, 99, and frame 99
// finds nothing left to read.
TEST(RidazVoice, OneShotSampleEndsInsideTheBlock) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(100, 1000)), 1, 1, 0);
    std::vector<short> out = mix_block(*voice);
    EXPECT_NE(out[2 * 98], 0);
    EXPECT_EQ(out[2 * 99], 0);
    EXPECT_TRUE(voice->is_done());
}

TEST(RidazVoice, LoopingSampleRepeatsBetweenItsLoopPoints) {
    auto ramp = [](int i) { return static_cast<int16_t>(i * 100); };
    ref<ridaz_voice> voice = ready_voice(make_sample(generated(30, ramp), true, 10, 20));
    std::vector<short> out = steady_block(*voice);
    // Position 1024 is 10 + (1024 - 10) mod 10 = 14 within the loop.
    for (int f = 0; f < 40; ++f) ASSERT_EQ(out[2 * f], ramp(10 + (1015 + f) % 10)) << f;
    voice->stop();
    mix_block(*voice);
    // The block after stop only ramps the gains down; the voice is found free after the next one.
    EXPECT_FALSE(voice->is_done());
    mix_block(*voice);
    EXPECT_TRUE(voice->is_done());
}

// The loop end lies past the 300 frames, so the sample plays once and ends inside the first block.
TEST(RidazVoice, LoopOutsideTheDataIsIgnored) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(300, 500), true, 10, 400));
    mix_block(*voice);
    EXPECT_TRUE(voice->is_done());
}

TEST(RidazVoice, PreDelayPostponesTheStartAcrossBlocks) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(4096, 1000)));
    voice->set_pre_delay(1500);
    EXPECT_EQ(mix_block(*voice), std::vector<short>(2 * block_frames, 0));
    std::vector<short> out = mix_block(*voice);
    // 1500 frames of delay leave 1500 - 1024 = 476 silent frames in the second block, after which
    // the fade-in starts with its first value of 1.
    EXPECT_EQ(out[2 * 475], 0);
    EXPECT_EQ(out[2 * 476], 1);
}

TEST(RidazVoice, LongSamplesKeepTheirPositionPastTheIntegerRange) {
    // 300,000 frames: a position times 16384 no longer fits in 32 bits.
    auto ramp = [](int i) { return static_cast<int16_t>(i % 20011 - 10000); };
    ref<ridaz_voice> voice = ready_voice(make_sample(generated(300000, ramp)));
    std::vector<short> out;
    // 200 blocks reach frame 204,800, past the 131,072 frames where a position times 16384 exceeds
    // 2^31.
    for (int b = 0; b < 200; ++b) out = mix_block(*voice);
    EXPECT_EQ(out[0], ramp(199 * 1024 + 1));
    EXPECT_EQ(out[2 * 1023], ramp(200 * 1024));
}

TEST(RidazVoice, BadMixingSpeedHoldsTheVoiceWithoutPoisoningIt) {
    auto ramp = [](int i) { return static_cast<int16_t>(i % 1000); };
    ref<ridaz_voice> voice = ready_voice(make_sample(generated(8192, ramp)));
    mix_block(*voice);
    // Each bad speed, from zero to minus infinity, holds the voice on frame 1024, where the first
    // block stopped.
    for (double bad : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity() * -1}) {
        std::vector<short> held = mix_block(*voice, 1, bad);
        EXPECT_EQ(held[0], ramp(1024)) << bad;
        EXPECT_EQ(held[2 * 1023], ramp(1024)) << bad;
    }
    std::vector<short> out = mix_block(*voice);
    // The position is unharmed by the held blocks: normal speed resumes at the next frame.
    EXPECT_EQ(out[0], ramp(1025));
    // A held voice still frees itself once stopped.
    voice->stop();
    // Speed 0 keeps the position still, so only the ramp after stop can free the voice here.
    mix_block(*voice, 1, 0);
    mix_block(*voice, 1, 0);
    EXPECT_TRUE(voice->is_done());
}

TEST(RidazVoice, LowPassFilterPassesASteadySignalAtUnityGain) {
    for (double cutoff : {1.5, 4.0, 0.0}) {
        ref<ridaz_voice> voice = ready_voice(make_sample(constant(20000, 1000)));
        voice->set_filter(true, cutoff, 0.3);
        // Two blocks let the filter settle before the third block is measured; the 20000 frames
        // outlast all three.
        mix_block(*voice);
        mix_block(*voice);
        std::vector<short> out = mix_block(*voice);
        EXPECT_NEAR(out[2000], 1000, 8) << cutoff;
        EXPECT_EQ(out[2000], out[2001]);
    }
}

TEST(RidazVoice, ChangesAfterStopAreIgnored) {
    ref<ridaz_voice> voice = ready_voice(make_sample(constant(8000, 1000)));
    mix_block(*voice);
    voice->stop();
    // Volume 1 at centre pan would bring the gains back up, so the zero in the third block shows
    // this call was ignored.
    voice->set_params(1, 1, 0.5);
    mix_block(*voice);
    EXPECT_EQ(mix_block(*voice)[100], 0);
}

TEST(RidazVoice, StopBeforeReadyWarnsAndLetsTheVoiceDie) {
    ref<ridaz_voice> voice = mkref(new ridaz_voice);
    voice->reset_params();
    voice->init(make_sample(constant(10, 1000)));
    testing::internal::CaptureStdout();
    voice->stop();
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("! ridaz voice stop warning: voice wasn't ready\n"));
    EXPECT_THAT(log, HasSubstr("--- will initialize to zero volume, and make ready so that the "
                               "voice can die...\n"));
    // The 10-frame sample ends inside the block at zero volume, which frees the voice.
    EXPECT_EQ(mix_block(*voice), std::vector<short>(2 * block_frames, 0));
    EXPECT_TRUE(voice->is_done());
}

TEST(RidazVoice, ReadyWithoutSampleReportsAndFrees) {
    ref<ridaz_voice> voice = mkref(new ridaz_voice);
    voice->reset_params();
    voice->ready();
    testing::internal::CaptureStdout();
    EXPECT_EQ(mix_block(*voice), std::vector<short>(2 * block_frames, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* ridaz voice mix stereo data fatal: no base sample\n");
    EXPECT_TRUE(voice->is_done());
}

TEST(RidazVoice, AllocatedVoiceIsNotMixedUntilReady) {
    ref<ridaz_voice> voice = mkref(new ridaz_voice);
    voice->reset_params();
    voice->init(make_sample(constant(4096, 1000)));
    // A voice that was given a sample but not made ready adds nothing and stays in use.
    EXPECT_EQ(mix_block(*voice), std::vector<short>(2 * block_frames, 0));
    EXPECT_FALSE(voice->is_done());
}

// The per-frame algorithm written out plainly, one frame at a time, with 64-bit products.
// The mixer takes shortcuts over runs of frames; it must agree with this everywhere.
struct plain_voice {
    std::vector<int16_t> data;
    bool looping;
    int64_t loop_start, loop_end;
    // position holds whole frames plus a fraction between blocks; prev_volume and prev_pan are the
    // previous block's targets, so each ramp starts where the last one aimed.
    double position = 0, prev_volume = 0, prev_pan = 0;

    void mix(std::vector<short>& out, double amp, double rate, double volume, double pan) {
        const int64_t n = data.size();
        int64_t ip = static_cast<int64_t>(position);
        // The fraction is kept in units of 1/16384 of a frame.
        int64_t frac = static_cast<int64_t>(position * 16384) % 16384;
        const double step = rate;
        const int64_t step_int = static_cast<int64_t>(step);
        const int64_t step_frac = static_cast<int64_t>(step * 16384) % 16384;
        // Master gain in 1/16384 units, capped at 8 (131072) and floored at 0; the >> 13 below
        // makes amp 1 double the sample.
        const int64_t ampq = amp > 8 ? 131072 : amp < 0 ? 0 : static_cast<int64_t>(amp * 16384);
        int64_t l = static_cast<int64_t>((1 - prev_pan) * prev_volume * 16384);
        int64_t r = static_cast<int64_t>(prev_pan * prev_volume * 16384);
        const int64_t lt = static_cast<int64_t>((1 - pan) * volume * 16384);
        const int64_t rt = static_cast<int64_t>(pan * volume * 16384);
        // Each gain moves 16 per frame toward its target and stops there; whether it rises or
        // falls is fixed by where it began this block.
        auto ramp = [](int64_t g, int64_t t, int64_t start) {
            return start < t ? std::min(g + 16, t) : std::max(g - 16, t);
        };
        const int64_t l0 = l, r0 = r;
        for (size_t f = 0; f < out.size() / 2; ++f) {
            frac += step_frac;
            ip += step_int + (frac >> 14);
            frac %= 16384;
            // Neighbour frame for the interpolation; past the last frame it falls back to frame 0.
            const int64_t next = ip + 1 < n ? ip + 1 : 0;
            // The position advances before it is read, and the loop wraps it into loop_start to
            // loop_end.
            if (looping && ip >= loop_end)
                ip = (ip - loop_start) % (loop_end - loop_start) + loop_start;
            // A one-shot sample that ran out leaves the rest of the buffer as it was.
            if (!looping && ip >= n) break;
            // Linear interpolation between the frame and its neighbour, weighted by frac, then
            // scaled by the master gain.
            int64_t s = ((data[ip] * (16384 - frac) + data[next] * frac) >> 14) * ampq >> 13;
            l = ramp(l, lt, l0);
            r = ramp(r, rt, r0);
            out[2 * f] = std::clamp<int64_t>(out[2 * f] + ((s * l) >> 14), -32768, 32767);
            out[2 * f + 1] = std::clamp<int64_t>(out[2 * f + 1] + ((s * r) >> 14), -32768, 32767);
        }
        position = ip + frac / 16384.0;
        prev_volume = volume;
        prev_pan = pan;
    }
};

TEST(RidazVoice, AgreesWithThePlainPerFrameAlgorithm) {
    struct mix_case {
        double rate, amp, volume, pan;
        bool looping;
        int loop_start, loop_end, frames;
    };
    // The cases cover fractional and integer rates, rate 16, a one-frame loop from 50 to 51, loops
    // that end before the data does, and master gains above 1.
    const mix_case cases[] = {
        {1, 1, 1, 0.5, false, 0, 0, 5000},        {0.37, 1, 0.8, 0.3, false, 0, 0, 3000},
        {2.71, 3.5, 0.6, 0.9, false, 0, 0, 9000}, {1.5, 1, 1, 0.2, true, 100, 1700, 1700},
        {0.9, 6, 1, 0.5, true, 0, 777, 900},      {7.3, 2, 0.4, 0.7, true, 50, 51, 51},
        {16, 0.5, 1, 1, true, 3, 2000, 4000},     {0.61, 2, 1, 0.5, true, 10, 2999, 3000},
        {1.0001, 1, 0.7, 0.6, false, 0, 0, 5000},
    };
    for (const mix_case& c : cases) {
        auto noise = [](int i) { return static_cast<int16_t>((i * 7919) % 65536 - 32768); };
        std::vector<int16_t> data = generated(c.frames, noise);
        plain_voice plain{data, c.looping, c.loop_start, c.loop_end};
        ref<ridaz_voice> voice =
            ready_voice(make_sample(data, c.looping, c.loop_start, c.loop_end), c.rate, 1, 0.5);
        for (int b = 0; b < 6; ++b) {
            // Volume and pan change at the third block so the ramps run both ways.
            const double volume = b < 2 ? 1 : c.volume, pan = b < 2 ? 0.5 : c.pan;
            voice->set_params(c.rate, volume, pan);
            // The buffer starts at 1234, the same value handed to mix_block, so the comparison
            // also checks that the voice adds to what is already there.
            std::vector<short> expected(2 * block_frames, 1234);
            plain.mix(expected, c.amp, c.rate, volume, pan);
            ASSERT_EQ(mix_block(*voice, c.amp, 1, 1234), expected) << c.rate << " block " << b;
            // Once the voice is free, later blocks have nothing more to compare.
            if (voice->is_done()) break;
        }
    }
}

}  // namespace

namespace {

TEST(RidazVoiceByName, LoadsItsSampleThroughTheLoader) {
    temp_folder folder;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    std::filesystem::create_directories("data/sound");
    write_wav("data/sound/beep.wav", std::vector<int16_t>(3000, 1000), 1, 44100);
    loader_t files;
    testing::internal::CaptureStdout();
    files.init(true);
    files.add_glob("data.glob");
    // The voice finds its file through the global loader, which is reset before the folder goes
    // away.
    loader = &files;

    ref<ridaz_voice> voice = mkref(new ridaz_voice);
    voice->reset_params();
    voice->init(std::string("data/sound/beep.wav"));
    voice->ready();
    voice->init(std::string("data/sound/missing.wav"));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, HasSubstr("* ridaz voice init: can't load base sample "
                               "data/sound/missing.wav\n"));
    // The failed name left the voice as it was: ready, with the beep.
    mix_block(*voice);
    // By the second block the gains are at their targets, so the beep's 1000 comes through
    // unchanged.
    EXPECT_EQ(mix_block(*voice)[100], 1000);

    loader = nullptr;
    files.close();
    std::filesystem::current_path(previous);
}

}  // namespace
