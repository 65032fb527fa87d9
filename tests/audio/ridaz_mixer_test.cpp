/*
 * Tests the mixer's voice pool, its mixing and its guards. Each test borrows voices with
 * allocate_voice and starts them through the start helper, which calls init, set_params and ready
 * in that order. The mixer is then run one block at a time by the mix helper. After a mix, the
 * tests read the voice count, the voice objects and the returned block to see what the mixer did.
 */
#include "audio/ridaz_mixer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "voice_fixture.h"

namespace {

using ::testing::HasSubstr;

// A sample whose every frame holds value.
ref<sample> tone(int frames, int16_t value) {
    return make_sample(generated(frames, [=](int) { return value; }));
}

void start(const ref<ridaz_voice>& voice, const ref<sample>& base, double pan = 0.5) {
    voice->init(base);
    voice->set_params(1, 1, pan);
    voice->ready();
}

// The buffer is prefilled with fill so a test can tell whether the mixer wrote into it at all.
std::vector<short> mix(ridaz_mixer& m, short fill = 0) {
    std::vector<short> out(2 * block_frames, fill);
    m.mix_stereo_data(out.data(), block_frames);
    return out;
}

TEST(RidazMixer, HandsOutTwentyVoicesAndRefusesTheTwentyFirst) {
    ridaz_mixer m;
    m.init(20);
    std::vector<ref<ridaz_voice>> taken;
    for (int i = 0; i < 20; ++i) {
        taken.push_back(m.allocate_voice());
        ASSERT_TRUE(taken.back());
        EXPECT_EQ(taken.back()->id, i);
        // Only voice 7 gets 2100 frames, so it outlasts the mix while the other nineteen run out
        // of their 100.
        start(taken.back(), tone(100 + 2000 * (i == 7), 100));
    }
    EXPECT_FALSE(m.allocate_voice());
    EXPECT_EQ(m.count_voices_used(), 20);
    mix(m);
    // Every voice but number 7 ran out of its 100 frames; the lowest free number comes first.
    EXPECT_EQ(m.count_voices_used(), 1);
    ref<ridaz_voice> again = m.allocate_voice();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, 0);
    // The same voice object comes back, so ids name reused slots, not new voices.
    EXPECT_EQ(again.get(), taken[0].get());
}

TEST(RidazMixer, VoiceThatIsNeverReadyStaysBusyAndSilentUntilStopped) {
    ridaz_mixer m;
    m.init(2);
    ref<ridaz_voice> voice = m.allocate_voice();
    voice->init(tone(4096, 1000));
    // Initialised but never readied: the block stays silent, yet the voice still counts as used.
    EXPECT_EQ(mix(m), std::vector<short>(2 * block_frames, 0));
    EXPECT_EQ(m.count_voices_used(), 1);
    // stop prints a report; it is captured only to keep the test output quiet.
    testing::internal::CaptureStdout();
    voice->stop();
    testing::internal::GetCapturedStdout();
    mix(m);
    mix(m);
    mix(m);
    mix(m);
    EXPECT_EQ(m.count_voices_used(), 0);
}

TEST(RidazMixer, VoicesSaturateWhenTheirSumClips) {
    ridaz_mixer m;
    m.init(2);
    start(m.allocate_voice(), tone(4096, 30000));
    start(m.allocate_voice(), tone(4096, 30000));
    // The first block is thrown away so the fade-in is past. 30000 + 30000 = 60000 then shows up
    // clipped to 32767 on both channels.
    mix(m);
    std::vector<short> out = mix(m);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
}

TEST(RidazMixer, GetVoiceReportsNumbersOutOfRange) {
    ridaz_mixer m;
    EXPECT_FALSE(m.get_voice(0));
    m.init(20);
    EXPECT_TRUE(m.get_voice(19));
    for (int id : {20, -1}) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(m.get_voice(id));
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "* ridaz mixer get voice fatal: ID " + std::to_string(id) + " out of range\n");
    }
}

TEST(RidazMixer, SampleRateFactorScalesEveryVoiceFromTheNextBlock) {
    ridaz_mixer m;
    m.init(1);
    auto ramp = [](int i) { return static_cast<int16_t>(i * 4); };
    start(m.allocate_voice(), make_sample(generated(8000, ramp)));
    mix(m);
    m.set_sample_rate(0.5);
    std::vector<short> out = mix(m);
    // The first block moved the voice through frames 0 to 1023. At rate 0.5, out[0] is 4098,
    // halfway between ramp(1024) = 4096 and ramp(1025) = 4100. The next frame is 4100, a step of
    // half a frame.
    EXPECT_EQ(out[0], (ramp(1024) + ramp(1025)) / 2);
    EXPECT_EQ(out[2], ramp(1025));
}

TEST(RidazMixer, MasterGainAppliesToEveryVoice) {
    ridaz_mixer m;
    m.init(1);
    start(m.allocate_voice(), tone(4096, 1000));
    m.set_global_amp(0.5);
    mix(m);
    // Index 100 is the left channel of frame 50, past the fade-in: 1000 × 0.5 = 500.
    EXPECT_EQ(mix(m)[100], 500);
}

TEST(RidazMixer, DoesNothingBeforeInitAndAfterStop) {
    ridaz_mixer m;
    EXPECT_FALSE(m.allocate_voice());
    // Before init and after stop, the prefilled 77s pass through untouched.
    EXPECT_EQ(mix(m, 77), std::vector<short>(2 * block_frames, 77));
    m.init(3);
    start(m.allocate_voice(), tone(40000, 1000));
    m.stop();
    EXPECT_EQ(mix(m, 77), std::vector<short>(2 * block_frames, 77));
    EXPECT_EQ(m.count_voices_used(), 0);
    EXPECT_FALSE(m.allocate_voice());
}

TEST(RidazMixer, SecondInitOfARunningMixerIsRefused) {
    ridaz_mixer m;
    m.init(2);
    ref<ridaz_voice> kept = m.get_voice(1);
    testing::internal::CaptureStdout();
    m.init(5);
    EXPECT_THAT(testing::internal::GetCapturedStdout(), HasSubstr("! ridaz mixer init warning"));
    // The refused init leaves the two-voice pool as it was, with voice 1 the same object.
    EXPECT_FALSE(m.get_voice(2));
    EXPECT_EQ(m.get_voice(1).get(), kept.get());
}

TEST(RidazMixer, LatencyCounterSurvivesBadRatesAndLatencies) {
    ridaz_mixer m;
    m.init(1);
    // Zero, 0.0, negative, NaN and huge rates must not leave the latency counter broken.
    m.set_base_latency(0);
    m.update(0.02, 44100);
    m.set_base_latency(1000);
    for (double rate : {0.0, -44100.0, std::nan(""), 1e300}) m.update(0.02, rate);
    m.update(0.001, 44100);  // 44 frames, on top of whatever the huge rate left
    ref<ridaz_voice> voice = m.allocate_voice();
    start(voice, tone(4096, 1000));
    std::vector<short> out = mix(m);
    int first = 0;
    while (first < block_frames && out[2 * first] == 0) ++first;
    // The last update is 0.001 s at 44100, about 44 frames of delay. The first sounding frame must
    // come at least that late and before frame 1000.
    EXPECT_GE(first, 44);
    EXPECT_LT(first, 1000);
}

TEST(RidazMixer, StaleOwnerCannotStopTheVoicesNextSound) {
    ridaz_mixer m;
    m.init(1);
    ref<ridaz_voice> first = m.allocate_voice();
    // The generation is saved before the voice is reused, so the later stop call carries a stale
    // one.
    const uint32_t first_owner = first->get_generation();
    start(first, tone(10, 1000));
    mix(m);
    ASSERT_TRUE(first->is_done());
    ref<ridaz_voice> second = m.allocate_voice();
    ASSERT_EQ(second.get(), first.get());
    start(second, tone(8000, 1000));
    first->stop(first_owner);
    mix(m);
    // The stale stop is ignored, and the second owner's sound still plays at 1000.
    EXPECT_EQ(mix(m)[100], 1000);
    second->stop(second->get_generation());
    mix(m);
    EXPECT_EQ(mix(m)[100], 0);
}

}  // namespace
