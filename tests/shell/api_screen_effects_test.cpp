// The game functions that start transitions and add lens effects, called from Lua with
// every type word, with the real world and play modes.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "play_modes_fixture.h"
#include "render/lenseffect_alphatint.h"
#include "render/lenseffect_blink.h"
#include "render/lenseffect_rainy.h"
#include "render/lenseffect_wavy.h"
#include "render/trans_rip.h"
#include "render/trans_slide.h"
#include "render/trans_warp.h"
#include "shell/play_explore.h"
#include "shell/play_story.h"
#include "shell/playmode.h"
#include "world/world.h"

namespace {

// Each test begins after play_modes_fixture setup, playmode::init on the Lua state and make_world,
// with the calls and log lines that setup produced taken away, so checks see only the test's own
// output.
class api_screen_effects : public play_modes_fixture {
  protected:
    void SetUp() override {
        play_modes_fixture::SetUp();
        playmode::init(L);
        make_world();
        take_calls();
        take_log();
    }
};

}  // namespace

// Each row runs after a warp is started, so a transition is always held first; the row's call must
// replace it with the class its type word names, or, for a non-table argument, leave none held.
TEST_F(api_screen_effects, set_trans_takes_every_type_word_and_a_bad_table_stops_the_running_one) {
    struct row {
        const char* call;
        const char* kind;  // typeid name of the held transition, empty for none held
    };
    const row rows[] = {
        {"set_trans({type = 'none'})", typeid(trans).name()},
        {"set_trans({type = 'slide', prev_area_name = 'meadow'})", typeid(trans_slide).name()},
        {"set_trans({type = 'rip', shape = 'vertical'})", typeid(trans_rip).name()},
        {"set_trans({type = 'warp', direction = true})", typeid(trans_warp).name()},
        {"set_trans(3)", ""},
    };
    for (const row& r : rows) {
        run_lua("set_trans({type = 'warp'})");
        run_lua(r.call);
        const ref<trans>& held = cur_world->trans_ref;
        const trans* held_trans = held.get();
        // The dynamic type's typeid name tells the exact class: the word 'none' must give a plain
        // trans, not one of its subclasses.
        EXPECT_EQ(held_trans ? typeid(*held_trans).name() : "", std::string(r.kind)) << r.call;
        EXPECT_EQ(lua_text("is_trans()"), held ? "true" : "false") << r.call;
    }
    // Only set_trans(3) logs; comparing the whole log with a single line proves the four table
    // rows added none.
    EXPECT_EQ(take_log(), std::vector<std::string>{"* generate trans fatal: not a table"});
}

TEST_F(api_screen_effects, lens_effects_of_every_type_word_go_to_explore_and_story) {
    const char* const words[] = {"none", "wavy", "blink", "alphatint", "rainy"};
    for (const char* word : words) {
        const std::string table = std::string("{type = '") + word + "'}";
        run_lua("add_lenseffect('fx', " + table + ")");
        EXPECT_EQ(lua_text("has_lenseffect('fx')"), "true") << word;
        run_lua("add_story_lenseffect(" + table + ")");
        // add_story_lenseffect takes no name; it sets the story mode's own lenseffect field, which
        // del_story_lenseffect clears again below.
        EXPECT_TRUE(playmode::story_play()->lenseffect) << word;
        run_lua("del_lenseffect('fx') del_story_lenseffect()");
        EXPECT_EQ(lua_text("has_lenseffect('fx')"), "false") << word;
        EXPECT_FALSE(playmode::story_play()->lenseffect) << word;
    }
    // An unknown word is reported and adds nothing under the name.
    take_log();
    run_lua("add_lenseffect('fx', {type = 'snow'})");
    // 'snow' is not one of the five words, so nothing exists under 'fx' afterwards.
    EXPECT_EQ(lua_text("has_lenseffect('fx')"), "false");
    EXPECT_TRUE(logged(take_log(), "* generate lenseffect fatal: unknown type ``snow''"));
}
