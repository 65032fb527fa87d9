// The world: areas and the current area, update order, the transition tail, deferred
// removal of areas and of the world itself, and what a deleted world leaves behind.
#include "world/world.h"

#include <gtest/gtest.h>

#include "render/trans_slide.h"
#include "script/game_rn.h"
#include "render/render_switches.h"
#include "shell/globals.h"
#include "support/process_values.h"
#include "util/tracer.h"
#include "world_test_support.h"

namespace {

// Each test starts with a freshly initialised cur_world that has no area; TearDown deletes
// whatever cur_world is left, so a test that deletes the world itself must also set it to null.
class world_fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every object kind is traced so that the deletion test can check with tracer_count that
        // none is left alive.
        tracer_enable("all");
        game::init_RN();
        values.set(shadows_flag, false);  // no GL context here
        values.keep(framepause_flag);
        // The log lines that init prints are captured and thrown away.
        testing::internal::CaptureStdout();
        cur_world = new world;
        cur_world->init(nullptr);
        testing::internal::GetCapturedStdout();
    }
    // As a member, it lives for the whole test, across both SetUp and TearDown.
    process_values values;
    void TearDown() override {
        // Deleting a null pointer does nothing, which covers tests that have already deleted the
        // world.
        delete cur_world;
        cur_world = nullptr;
    }

    // Opens an area of the given size in the world without making it current.
    ref<area> open(const std::string& name, int w = 4, int h = 4) {
        ref<area> a = mkref(new area);
        a->init(nullptr, name, vecco<int, 2>(w, h));
        testing::internal::CaptureStdout();
        cur_world->open_area(a);
        testing::internal::GetCapturedStdout();
        return a;
    }
    // A sprite whose renderable counts its updates.
    recording_renderable* add_counted_sprite(const ref<area>& a, const std::string& name) {
        ref<sprite> s = generate_sprite(a.get(), name, vecco<double, 3>());
        a->add_sprite(s);
        auto* r = new recording_renderable;
        // Swapping in the recording renderable lets a test count how many updates reach this
        // sprite.
        s->set_renderable(mkref<renderable>(r));
        return r;
    }
    void update(double dt) { cur_world->update(unused_listener(), dt); }
};

// At rate 1, one real second moves the clock 36 game seconds. At rate -2, 0.5 s gives 0.5 * 36 *
// -2 = -36, which brings the clock back to where it started.
TEST_F(world_fixture, clock_runs_at_36_game_seconds_times_rate_without_an_area) {
    const long double start = cur_world->daytime_ref->seconds;
    update(1);
    EXPECT_DOUBLE_EQ(double(cur_world->daytime_ref->seconds - start), 36);
    testing::internal::CaptureStdout();
    cur_world->set_daytime_rate(-2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "daytime rate -2\n");
    update(0.5);
    EXPECT_DOUBLE_EQ(double(cur_world->daytime_ref->seconds - start), 0);
}

// None of these steps may leave the sprite's sway timer or the clock infinite or NaN.
TEST_F(world_fixture, huge_and_non_finite_steps_return_at_once) {
    ref<area> a = open("a");
    cur_world->set_cur_area("a");
    add_counted_sprite(a, "s");
    for (double dt : {1e300, -1e300, double(INFINITY), -double(INFINITY), double(NAN)}) update(dt);
    const ref<sprite> s = a->find_sprite("s");
    EXPECT_TRUE(std::isfinite(s->sway_timer));
    EXPECT_TRUE(std::isfinite(double(cur_world->daytime_ref->seconds)));
}

// Naming the area that is already current still raises the flag. An unknown name only logs, and
// leaves both the flag and the current area as they were.
TEST_F(world_fixture, set_cur_area_raises_framepause_also_for_the_current_area) {
    open("a");
    framepause_flag = false;
    testing::internal::CaptureStdout();
    cur_world->set_cur_area("a");
    EXPECT_TRUE(framepause_flag);
    framepause_flag = false;
    cur_world->set_cur_area("a");
    EXPECT_TRUE(framepause_flag);
    framepause_flag = false;
    cur_world->set_cur_area("nowhere");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(framepause_flag);
    EXPECT_EQ(cur_world->cur_area->name, "a");
    EXPECT_NE(printed.find("* world set cur area: couldn't find area ``nowhere''\n"),
              std::string::npos);
}

// Opening the same area twice gives it two entries. Closing it only marks it: the area can still
// be found until the next update, even a zero-length one, removes every entry.
TEST_F(world_fixture, closed_area_is_found_until_cleaned_and_twice_opened_goes_twice) {
    ref<area> a = open("a");
    cur_world->open_area(a);
    open("b");
    // There are three entries because a was opened twice.
    ASSERT_EQ(cur_world->areas.size(), 3u);
    testing::internal::CaptureStdout();
    cur_world->close_area(a);
    // A null area is logged as fatal and nothing else happens.
    cur_world->close_area(ref<area>());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("- world close area: closing area ``a''\n"), std::string::npos);
    EXPECT_NE(printed.find("* world close area fatal: couldn't close null area\n"),
              std::string::npos);
    EXPECT_TRUE(cur_world->is_area_open("a"));
    EXPECT_EQ(cur_world->find_area("a").get(), a.get());
    update(0);
    EXPECT_FALSE(cur_world->is_area_open("a"));
    // Both entries of a are gone, so only b is left.
    ASSERT_EQ(cur_world->areas.size(), 1u);
    EXPECT_EQ(cur_world->areas[0]->name, "b");
}

// The first update finishes the transition. is_trans then reports false, but trans_ref is kept for
// five more updates and cleared on the fifth.
TEST_F(world_fixture, finished_transition_is_held_five_updates_then_released) {
    auto* t = new scripted_trans;
    cur_world->set_trans(mkref<trans>(t));
    EXPECT_TRUE(cur_world->is_trans());
    update(0.1);
    EXPECT_EQ(cur_world->trans_finished, 1);
    EXPECT_EQ(cur_world->trans_tail, 5);
    EXPECT_FALSE(cur_world->is_trans());
    for (int i = 1; i <= 4; ++i) {
        update(0.1);
        ASSERT_TRUE(cur_world->trans_ref) << "released early, update " << i;
    }
    // During the tail the transition is kept but no longer updated.
    EXPECT_EQ(t->updates, 1);  // no longer updated in the tail
    update(0.1);
    EXPECT_FALSE(cur_world->trans_ref);
}

// While a paused transition runs, the area's sprites get no updates but the daytime clock still
// moves. With finish_after 3, the third update finishes it.
TEST_F(world_fixture, paused_transition_holds_the_area_but_not_the_clock) {
    ref<area> a = open("a");
    cur_world->set_cur_area("a");
    recording_renderable* r = add_counted_sprite(a, "s");
    auto* t = new scripted_trans;
    t->finish_after = 3;
    t->paused = true;
    cur_world->set_trans(mkref<trans>(t));
    const long double start = cur_world->daytime_ref->seconds;
    update(0.5);
    update(0.5);
    EXPECT_EQ(r->updates, 0);
    EXPECT_GT(cur_world->daytime_ref->seconds, start);
    update(0.5);  // finishes: the area runs again in the same update
    EXPECT_EQ(r->updates, 1);
    cur_world->set_trans(ref<trans>());
    EXPECT_FALSE(cur_world->trans_ref);
}

// The slide holds the current area until its one second has run out. A slide whose area is missing
// finishes in its first update.
TEST_F(world_fixture, slide_holds_the_area_for_its_time_and_finishes_when_its_area_is_missing) {
    ref<area> a = open("a");
    cur_world->set_cur_area("a");
    recording_renderable* r = add_counted_sprite(a, "s");
    struct row {
        const char* area_name;
        int held_updates;  // of 0.25 s before the area runs again
        const char* log;
    };
    const row rows[] = {
        // A second: the fourth update finishes it and the area runs in that same update.
        {"a", 3, ""},
        // Looked up in the world when it starts; missing, it lets the area go on at once.
        {"b", 0, "* trans_slide update fatal: couldn't find area ``b''\n"},
    };
    for (const row& c : rows) {
        auto* slide = new trans_slide;
        slide->prev_area_name = c.area_name;
        // One second at 0.25 s per update: the fourth update empties it.
        slide->time = slide->remaining = 1;
        cur_world->set_trans(mkref<trans>(slide));
        const int before = r->updates;
        testing::internal::CaptureStdout();
        // The held updates come first, then one more in which the slide finishes and the area gets
        // its single update.
        for (int n = 0; n < c.held_updates; ++n) update(0.25);
        update(0.25);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.log) << c.area_name;
        EXPECT_EQ(r->updates - before, 1) << c.area_name;
        EXPECT_FALSE(cur_world->is_trans()) << c.area_name;
    }
}

// A sprite deletion and an area close asked for from inside a sprite's update are applied after
// the sprites have run in that same update.
TEST_F(world_fixture, update_runs_sprites_then_removes_dead_ones_and_closed_areas) {
    ref<area> a = open("a");
    ref<area> b = open("b");
    cur_world->set_cur_area("a");
    recording_renderable* first = add_counted_sprite(a, "first");
    add_counted_sprite(a, "second");
    first->on_update = [&] {
        a->del_sprite(a->find_sprite("second"));
        testing::internal::CaptureStdout();
        cur_world->close_area(b);
        testing::internal::GetCapturedStdout();
    };
    update(0.1);
    EXPECT_EQ(a->sprites.size(), 1u);
    EXPECT_FALSE(cur_world->is_area_open("b"));
}

// A delete asked for during the update leaves cur_world valid until update returns, and null after
// it.
TEST_F(world_fixture, delete_asked_while_running_waits_for_the_update_to_return) {
    ref<area> a = open("a");
    cur_world->set_cur_area("a");
    recording_renderable* r = add_counted_sprite(a, "s");
    bool existed_after_request = false;
    r->on_update = [&] {
        cur_world->request_delete();
        existed_after_request = cur_world != nullptr;
    };
    // The test drops its own reference before the world is deleted inside update.
    a.clear();
    update(0.1);
    EXPECT_TRUE(existed_after_request);
    EXPECT_EQ(cur_world, nullptr);
}

// Shut-down closes the world before deleting it; a reset deletes it straight away.
TEST_F(world_fixture, deleting_the_world_leaves_no_traced_object_alive) {
    // Both shut-down paths run in one test.
    for (const bool close_first : {true, false}) {
        SCOPED_TRACE(close_first ? "closed first" : "deleted open");
        // On the second pass the first pass has already deleted the world, so a new one is made
        // here.
        if (!cur_world) {
            cur_world = new world;
            testing::internal::CaptureStdout();
            cur_world->init(nullptr);
            testing::internal::GetCapturedStdout();
        }
        {
            ref<area> a = open("a");
            cur_world->set_cur_area("a");
            for (const char* name : {"s0", "s1", "s2"})
                a->add_sprite(generate_sprite(a.get(), name, vecco<double, 3>()));
            update(0.1);
        }
        testing::internal::CaptureStdout();
        if (close_first) cur_world->close();
        delete cur_world;
        cur_world = nullptr;
        testing::internal::GetCapturedStdout();
        // After deletion, no traced world, area, sprite, particle or daytime object may remain.
        for (const char* name : {"world", "area", "sprite", "particle", "daytime"})
            EXPECT_EQ(tracer_count(name), 0) << name;
    }
}

TEST_F(world_fixture, copy_map_edge_refuses_bad_sides_and_mismatched_edges) {
    // a is 10 by 8 and b is 8 by 10. So side 0 of a matches side 1 of b but not side 0 of b, and
    // side 3 of a differs in length from side 1 of b.
    ref<area> a = open("a", 10, 8);
    ref<area> b = open("b", 8, 10);
    const struct {
        int from, to;
        const char* line;
    } cases[] = {
        {4, 1, "* world copy map edge fatal: sides 4 and 1 must be 0 to 3\n"},
        {0, -1, "* world copy map edge fatal: sides 0 and -1 must be 0 to 3\n"},
        {0, 0, "* world copy map edge fatal: mismatched edge sizes\n"},
        {3, 1, "* world copy map edge fatal: mismatched edge sizes\n"},
        {0, 1, ""},
    };
    // An empty expected line means the copy went through without logging anything.
    for (const auto& c : cases) {
        testing::internal::CaptureStdout();
        cur_world->copy_map_edge(a, c.from, b, c.to);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.from << " " << c.to;
    }
}

}  // namespace
