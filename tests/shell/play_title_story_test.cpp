// The title and story modes with their recorder scripts: the save-slot continuation, the
// callbacks that a missing script function skips, and what a missing story update holds
// back.
#include <gtest/gtest.h>

#include <memory>

#include "play_modes_fixture.h"
#include "shell/play_story.h"
#include "shell/play_title.h"
#include "world/world.h"

namespace {

// Counts its updates and keeps the default draw order.
struct counting_effect : lenseffect {
    int updates = 0;
    void update(double) override { ++updates; }
};

class play_title_story_test : public play_modes_fixture {
  protected:
    void SetUp() override {
        play_modes_fixture::SetUp();
        title = std::make_unique<play_title>();
        title->init(L);
        story = std::make_unique<play_story>();
        story->init(L);
        // Drops whatever init recorded or logged, so each test starts from empty.
        take_calls();
        take_log();
    }
    // The UI contexts let go of their Lua tables, so the modes go before the Lua state.
    void TearDown() override {
        take_log();
        title.reset();
        story.reset();
        play_modes_fixture::TearDown();
    }

    std::unique_ptr<play_title> title;
    std::unique_ptr<play_story> story;
};

TEST_F(play_title_story_test, TitleContinuesTheSlotCountedFromOne) {
    // Slots are counted from 0 here and from 1 in the script: 0 becomes 1 and 2 becomes 3.
    title->continue_saveslot(0);
    title->continue_saveslot(2);
    EXPECT_EQ(take_calls(), "title.continue:1 title.continue:3");
    title->open();
    title->open();  // no open flag: the script hears both
    title->update(0.25);
    title->close();
    EXPECT_EQ(take_calls(), "title.open title.open title.update:0.25 title.close");
}

// The sky is fixed at half a day, and an update of a whole second leaves it there.
TEST_F(play_title_story_test, TitleSkyKeepsHalfADay) {
    ASSERT_TRUE(title->sky);
    EXPECT_EQ(title->sky->daytime, 0.5);
    title->update(1);
    EXPECT_EQ(title->sky->daytime, 0.5);
}

// The hung desktop is queued as one insertion. The queue is empty after update, so the UI was
// updated even with no script update to call.
TEST_F(play_title_story_test, TitleUiUpdatesWithoutTheScriptUpdate) {
    run_lua("title_ui.update = nil");
    title->ui.hang_desktop(0, 0, "nothing");
    title->update(0.1);
    EXPECT_TRUE(title->ui.insertions.empty());
    EXPECT_EQ(take_calls(), "");
}

// One update reaches the script with its dt, steps the effect once and empties the UI's queue of
// insertions.
TEST_F(play_title_story_test, StoryUpdateStepsEffectAndUi) {
    EXPECT_FALSE(story->show_sky_flag);
    counting_effect* effect = new counting_effect;  // owned by the mode
    story->lenseffect = mkref<lenseffect>(effect);
    story->ui.hang_desktop(0, 0, "nothing");
    story->update(0.1);
    EXPECT_EQ(take_calls(), "story.update:0.1");
    EXPECT_EQ(effect->updates, 1);
    EXPECT_TRUE(story->ui.insertions.empty());
}

// With no story.update, neither the effect nor the UI is stepped, and the insertion stays queued.
TEST_F(play_title_story_test, WithoutTheScriptUpdateTheStoryStandsStill) {
    run_lua("story.update = nil");
    counting_effect* effect = new counting_effect;
    story->lenseffect = mkref<lenseffect>(effect);
    story->ui.hang_desktop(0, 0, "nothing");
    story->update(0.1);
    EXPECT_EQ(effect->updates, 0);
    EXPECT_EQ(story->ui.insertions.size(), 1u);
}

// Missing open and close functions are logged by name. Removing the whole story table gives the
// same open message.
TEST_F(play_title_story_test, StoryOpenAndCloseReportMissingFunctions) {
    story->open();
    story->close();
    EXPECT_EQ(take_calls(), "story.open story.close");
    run_lua("story.open = nil; story.close = nil");
    story->open();
    story->close();
    const std::vector<std::string> log = take_log();
    EXPECT_TRUE(logged(log, "* play story open fatal: can't find story.open () in lua code"));
    EXPECT_TRUE(logged(log, "* play story close fatal: can't find story.close () in lua code"));
    run_lua("story = nil");
    story->open();
    EXPECT_TRUE(
        logged(take_log(), "* play story open fatal: can't find story.open () in lua code"));
}

}  // namespace
