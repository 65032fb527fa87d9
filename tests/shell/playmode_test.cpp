// Mode switching and the reset's rebuild of the modes, with the real title, story and
// explore modes running their recorder scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "play_modes_fixture.h"
#include "shell/play.h"
#include "shell/play_explore.h"
#include "shell/play_story.h"
#include "shell/play_title.h"
#include "shell/playmode.h"
#include "util/tracer.h"

namespace {

using playmode_test = play_modes_fixture;

TEST_F(playmode_test, FirstResetMakesAllModesAndOpensTheTitle) {
    tracer_enable("play");
    const int before = tracer_count("play");
    playmode::init(L);
    EXPECT_EQ(tracer_count("play") - before, 4);
    EXPECT_EQ(take_calls(), "explore.init title.open");
    EXPECT_EQ(playmode::cur_mode, playmode::title_mode);
    EXPECT_NE(playmode::explore_play(), nullptr);
    EXPECT_NE(playmode::story_play(), nullptr);
    EXPECT_NE(playmode::title_play(), nullptr);
    ASSERT_NE(playmode::build, nullptr);
    EXPECT_EQ(playmode::cur_play(), playmode::title);
    EXPECT_EQ(lua_text("type(title_dt) .. type(story_dt) .. type(explore_dt)"), "tabletabletable");
}

TEST_F(playmode_test, SwitchClosesTheOldModeThenOpensTheNew) {
    playmode::init(L);
    take_calls();
    struct step {
        const char* lua;
        const char* calls;
        playmode::modes now;
    };
    const step steps[] = {
        {"set_playmode('story')", "title.close story.open", playmode::story_mode},
        {"set_playmode('story')", "", playmode::story_mode},
        {"set_playmode('explore')", "story.close explore.open", playmode::explore_mode},
        {"set_playmode('build')", "explore.close", playmode::build_mode},
        {"set_playmode('title')", "title.open", playmode::title_mode},
    };
    for (const step& s : steps) {
        run_lua(s.lua);
        EXPECT_EQ(take_calls(), s.calls) << s.lua;
        EXPECT_EQ(playmode::cur_mode, s.now) << s.lua;
    }
}

std::string unknown_mode_line(const std::string& word) {
    return "* script set playmode fatal: unknown play mode ``" + word +
           "'', which selects none: until a mode is set, no mode is updated, drawn or given "
           "input, and only a quit is taken";
}

// A word no mode answers to closes the current mode and leaves none, named in a line; from
// none, a known mode opens with nothing to close, and a reset makes the title current again.
TEST_F(playmode_test, UnknownNameClosesTheCurrentModeAndLeavesNone) {
    struct step {
        const char* lua;
        const char* calls;
        playmode::modes now;
        const char* unknown_word;  // the word its line names, or null for no line
    };
    const step steps[] = {
        {"set_playmode('story')", "title.close story.open", playmode::story_mode, nullptr},
        // Exact case only.
        {"set_playmode('Title')", "story.close", playmode::none, "Title"},
        // Already none: nothing to close, but the word is still named.
        {"set_playmode()", "", playmode::none, ""},
        {"set_playmode('explore')", "explore.open", playmode::explore_mode, nullptr},
        {"set_playmode('')", "explore.close", playmode::none, ""},
    };
    playmode::init(L);
    take_calls();
    take_log();
    for (const step& s : steps) {
        run_lua(s.lua);
        EXPECT_EQ(take_calls(), s.calls) << s.lua;
        EXPECT_EQ(playmode::cur_mode, s.now) << s.lua;
        const std::vector<std::string> log = take_log();
        if (s.unknown_word)
            EXPECT_TRUE(logged(log, unknown_mode_line(s.unknown_word))) << s.lua;
        else
            EXPECT_TRUE(log.empty()) << s.lua << log.front();
    }
    EXPECT_EQ(playmode::cur_play(), nullptr);
    playmode::init(L);
    EXPECT_EQ(take_calls(), "explore.init title.open");
    EXPECT_EQ(playmode::cur_play(), playmode::title);
}

TEST_F(playmode_test, ResetDuringExploreDropsItUnclosedAndOpensTheTitle) {
    playmode::init(L);
    playmode::set_mode(playmode::explore_mode);
    const play* old_explore = playmode::explore;
    take_calls();
    take_log();
    playmode::init(L);
    // The old explore object is deleted without its close; the new one is closed while
    // never opened, which it refuses with its own line.
    EXPECT_EQ(take_calls(), "explore.init title.open");
    EXPECT_TRUE(logged(take_log(), "* play explore close fatal: not open"));
    EXPECT_EQ(playmode::cur_mode, playmode::title_mode);
    EXPECT_NE(playmode::explore, nullptr);
    (void)old_explore;
    // The scripts ran once: the explore UI script is not run again at a reset.
    EXPECT_EQ(lua_text("explore_ui_runs"), "1");
}

TEST_F(playmode_test, ResetDuringTitleLeavesTheTitleModeAlone) {
    playmode::init(L);
    play* title = playmode::title;
    take_calls();
    playmode::init(L);
    EXPECT_EQ(take_calls(), "explore.init");
    EXPECT_EQ(playmode::title, title);
    EXPECT_EQ(playmode::cur_mode, playmode::title_mode);
}

TEST_F(playmode_test, CloseDeletesEveryModeWithoutClosing) {
    playmode::init(L);
    take_calls();
    playmode::close();
    EXPECT_EQ(take_calls(), "");
    EXPECT_EQ(playmode::cur_mode, playmode::none);
    EXPECT_EQ(playmode::explore, nullptr);
    EXPECT_EQ(playmode::build, nullptr);
    EXPECT_EQ(playmode::story, nullptr);
    EXPECT_EQ(playmode::title, nullptr);
    EXPECT_EQ(lua_text("type(title_dt) .. type(story_dt) .. type(explore_dt)"), "nilnilnil");
}

TEST_F(playmode_test, TypedAccessorsRefuseObjectsOfAnotherClass) {
    play plain;
    playmode::explore = &plain;
    EXPECT_EQ(playmode::explore_play(), nullptr);
    playmode::explore = nullptr;
}

}  // namespace
