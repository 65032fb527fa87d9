/*
 * Tests the registry of soundable groups, in which only "sway" exists, with a limit of 5 and a
 * spacing of 0.05. update_soundable_groups advances the group's time. can_add refuses a new start
 * until that time has gathered a full spacing since the last one, and each update stops the oldest
 * entry while the group holds more than its limit. The fixture runs a real mixer of twenty voices,
 * so stopped voices become free after two mixed blocks, and one test reuses a finished voice to
 * show that a stale entry leaves the voice's new sound alone.
 */
#include "audio/soundable_group.h"

#include <gtest/gtest.h>

#include "audio/ridaz_mixer.h"
#include "support/process_values.h"
#include "voice_fixture.h"

namespace {

class SoundableGroup : public testing::Test {
  protected:
    void SetUp() override {
        m.init(20);
        init_soundable_groups();
        sway = get_soundable_group("sway");
        ASSERT_TRUE(sway);
    }

    // Starts a looping sound through the group, as a sway soundable would; once stopped,
    // it is free two blocks later.
    ref<ridaz_voice> play() {
        ref<ridaz_voice> voice = m.allocate_voice();
        voice->init(looping);
        voice->ready();
        sway->add(voice);
        return voice;
    }

    void mix() {
        std::vector<short> out(2 * block_frames);
        m.mix_stereo_data(out.data(), block_frames);
    }

    ridaz_mixer m;
    ref<soundable_group> sway;
    // Looping over all 5000 frames, so a voice only ends after stop.
    ref<sample> looping = make_sample(std::vector<int16_t>(5000, 1000), true, 0, 5000);
};

TEST_F(SoundableGroup, OnlySwayExists) {
    EXPECT_EQ(sway->limit, 5);
    EXPECT_DOUBLE_EQ(sway->spacing, 0.05);
    EXPECT_FALSE(get_soundable_group("footstep"));
    EXPECT_FALSE(get_soundable_group(""));
    EXPECT_EQ(soundable_groups->size(), 1u);
}

TEST_F(SoundableGroup, RefusesStartsCloserThanItsSpacing) {
    // Before any update no time has passed, so a start is refused.
    EXPECT_FALSE(sway->can_add());
    update_soundable_groups(0.05);
    ASSERT_TRUE(sway->can_add());
    play();
    EXPECT_FALSE(sway->can_add());
    update_soundable_groups(0.02);
    EXPECT_FALSE(sway->can_add());
    // 0.02 and then 0.03 add up to the 0.05 spacing, so the time counts across updates.
    update_soundable_groups(0.03);
    EXPECT_TRUE(sway->can_add());
}

TEST_F(SoundableGroup, StopsTheOldestVoiceBeyondItsLimitOnePerUpdate) {
    std::vector<ref<ridaz_voice>> voices;
    for (int i = 0; i < 7; ++i) {
        voices.push_back(play());
        update_soundable_groups(0.1);
    }
    // The updates after the sixth and seventh starts each stopped the oldest entry.
    EXPECT_EQ(sway->entries.size(), 5u);
    mix();
    mix();
    // The two oldest voices, stopped by the last two updates, are free after two blocks; the five
    // others still loop.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(voices[i]->is_done(), i < 2) << i;
}

TEST_F(SoundableGroup, EmptyHandleChangesNothing) {
    update_soundable_groups(1);
    sway->add(ref<ridaz_voice>());
    EXPECT_TRUE(sway->entries.empty());
    // An empty handle does not count as a start, even after time has passed.
    EXPECT_EQ(sway->last_start, 0);
}

TEST_F(SoundableGroup, FinishedEntryDoesNotStopTheVoicesNextSound) {
    ref<ridaz_voice> first = m.allocate_voice();
    first->init(make_sample(std::vector<int16_t>(10, 1000)));
    first->ready();
    sway->add(first);
    mix();
    ASSERT_TRUE(first->is_done());
    // The mixer hands the same voice to another sound while the group still lists it.
    ref<ridaz_voice> reused = m.allocate_voice();
    ASSERT_EQ(reused.get(), first.get());
    reused->init(looping);
    reused->ready();
    for (int i = 0; i < 5; ++i) {
        update_soundable_groups(0.1);
        play();
    }
    // Six entries now, the oldest being the finished first sound; dropping it must not stop the
    // looping sound its voice now plays.
    update_soundable_groups(0.1);
    EXPECT_EQ(sway->entries.size(), 5u);
    mix();
    mix();
    EXPECT_FALSE(reused->is_done());
}

TEST(SoundableGroupRegistry, LookupBeforeInitReports) {
    process_values values;
    values.set(soundable_groups, nullptr);
    testing::internal::CaptureStdout();
    // With the registry unset, the lookup returns nothing and writes a report.
    EXPECT_FALSE(get_soundable_group("sway"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* get soundable group fatal: groups not initialized\n");
}

}  // namespace
