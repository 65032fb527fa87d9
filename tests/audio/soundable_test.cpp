// The soundable base and factory and the once, repeat, sway, union and sequence kinds.
#include "audio/soundable.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "audio/soundable_sequence.h"
#include "audio/soundable_sway.h"
#include "soundable_fixture.h"
#include "util/particle.h"

namespace {

TEST_F(soundable_test, factory_builds_each_word_and_reports_the_rest) {
    EXPECT_EQ(soundable_type_words(), (std::vector<std::string>{"none", "once", "repeat", "step",
                                                                "sway", "union", "sequence"}));
    for (const std::string& word : soundable_type_words())
        EXPECT_TRUE(make("{type = '" + word + "'}")) << word;
    take_log();

    const ref<soundable> none = make("{type = 'none'}");
    none->update(listener, 1);
    EXPECT_FALSE(none->is_finished());
    EXPECT_FALSE(make("{}"));
    EXPECT_FALSE(make("{type = 'loud'}"));
    EXPECT_FALSE(make("'once'"));
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "* generate soundable fatal: unknown soundable type ``''",
                              "* generate soundable fatal: unknown soundable type ``loud''",
                              "* generate soundable fatal: not a table"}));
}

TEST_F(soundable_test, attenuation_fades_with_distance_and_pans_by_side) {
    const double nan = std::nan("");
    struct row {
        vecco<double, 3> source, listener;
        double volume, pan;
    } rows[] = {
        {{0, 0, 0}, {0, 0, 0}, 1, 0.5},                  // at the listener: unchanged
        {{20, 0, 0}, {0, 0, 0}, std::exp(-2.0), 0.3},    // east: 1/e per 10, pan left
        {{-80, 0, 0}, {0, 0, 0}, std::exp(-8.0), 1.0},   // far west: the pan clamps at 0.5
        {{5, 5, 10}, {5, 5, 0}, std::exp(-1.0), 0.5},    // straight below: no side
        {{13, 4, 0}, {10, 0, 0}, std::exp(-0.5), 0.47},  // all axes count for distance
        {{nan, 0, 0}, {0, 0, 0}, 0, 0.5},                // a broken source is silent
    };
    for (const row& r : rows) {
        soundable s;
        s.set_position(r.source);
        listener.position = r.listener;
        double volume = 1, pan = 0.5;
        s.attenuate(listener, volume, pan);
        EXPECT_NEAR(volume, r.volume, 1e-12) << r.source[0];
        EXPECT_NEAR(pan, r.pan, 1e-12) << r.source[0];
    }
}

TEST_F(soundable_test, variants_and_swing_stay_in_their_ranges) {
    soundable s;
    s.rng.seed(7);
    for (int i = 0; i < 50; ++i) {
        const std::string k = s.choose_set_sample("a", 3);
        EXPECT_TRUE(k == "a_1" || k == "a_2" || k == "a_3") << k;
        const double v = s.swing(2.0, 1);
        EXPECT_TRUE(v >= 1.0 && v <= 3.0) << v;
    }
    EXPECT_EQ(s.swing(2.0, 0), 2.0);
}

// Every count but 0 picks its variant with one draw, so what the generator gives afterwards does
// not hang on the count.
TEST_F(soundable_test, a_variant_costs_one_draw_for_every_count_but_zero) {
    const struct {
        int count;
        const char* name;
        int draws;
    } rows[] = {
        {0, "a", 0},  // no variants: the name itself
        {1, "a_1", 1},
        {-2, "a_1", 1},  // below 0 is not "no variants": variant 1, drawn all the same
        {std::numeric_limits<int>::min(), "a_1", 1},
    };
    for (const auto& r : rows) {
        soundable s;
        s.rng.seed(7);
        rngen fresh;
        fresh.seed(7);
        for (int i = 0; i < r.draws; ++i) fresh.get();
        EXPECT_EQ(s.choose_set_sample("a", r.count), r.name) << r.count;
        EXPECT_EQ(s.rng.get(), fresh.get()) << r.count;
    }
}

// Each kind that plays numbered variants takes a negative count as the others do: "b" has no
// numbered files, so the loader names the one each kind went for.
TEST_F(soundable_test, each_kind_plays_variant_1_for_a_negative_count) {
    for (const char* table :
         {"{type = 'once', sound_name = 'b', set_count = -2}",
          "{type = 'repeat', sound_name = 'b', set_count = -2, init_counter = 0}",
          "{type = 'sway', sound_name = 'b', variation = -2}"}) {
        const ref<soundable> s = make(table);
        ref<particle> body = mkref(new particle);
        body->sway_f = vecco<double, 3>(50, 0, 0);  // a push loud enough for the sway
        s->set_particle(body);
        update_soundable_groups(1);
        take_log();
        s->update(listener, 0.1);
        EXPECT_THAT(take_log(), testing::Contains("* loader read fatal: couldn't find "
                                                  "``data/sound/b_1.wav'' in any glob"))
            << table;
    }
}

TEST_F(soundable_test, once_waits_its_delay_then_plays_and_finishes_when_silent) {
    struct row {
        const char* table;
        std::vector<int> starts;
    } rows[] = {
        // counts down 0.3, 0.1, -0.1 and plays at the fourth update
        {"{type = 'once', sound_name = 'a', pre_delay = 0.5}", {4}},
        {"{type = 'once', sound_name = 'a'}", {1}},
        {"{type = 'once', sound_name = 'a', set_count = 3}", {1}},
        // a rate of 0 would hold a voice for ever: it plays nothing
        {"{type = 'once', sound_name = 'a', rate = 0}", {}},
    };
    for (const row& r : rows) {
        const ref<soundable> s = make(r.table);
        EXPECT_EQ(start_updates(*s, 6, 0.2), r.starts) << r.table;
        mix();
        EXPECT_TRUE(s->is_finished()) << r.table;
    }
    const ref<soundable> waiting = make("{type = 'once', sound_name = 'a', pre_delay = 1}");
    EXPECT_FALSE(waiting->is_finished());
}

TEST_F(soundable_test, repeat_keeps_its_intervals_counts_and_mutations) {
    struct row {
        const char* table;
        std::vector<int> starts;
        bool finished;
    } rows[] = {
        // the delay is mutated before each wait is drawn: waits 0.5, 0.25, 0.125, ...
        {"{type = 'repeat', sound_name = 'a', delay = 1, delay_mutate = 0.5, init_counter = 0}",
         {1, 6, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         false},
        {"{type = 'repeat', sound_name = 'a', delay = 0.5, max_count = 3, init_counter = 0}",
         {1, 6, 11},
         true},
        // a sound starts only once the counter falls below 0, not at 0
        {"{type = 'repeat', sound_name = 'a', delay = 0.5, init_counter = 0.375}",
         {4, 9, 14, 19},
         false},
        // a delay of 0 plays at every update, never more than once an update
        {"{type = 'repeat', sound_name = 'a', delay = 0, init_counter = 0}",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20},
         false},
    };
    for (const row& r : rows) {
        const ref<soundable> s = make(r.table);
        EXPECT_EQ(start_updates(*s, 20, 0.125), r.starts) << r.table;
        mix();
        EXPECT_EQ(s->is_finished(), r.finished) << r.table;
    }
}

TEST_F(soundable_test, union_runs_its_children_from_its_own_source) {
    EXPECT_TRUE(make("{type = 'union', soundables = {}}")->is_finished());
    const ref<soundable> u = make(
        "{type = 'union', soundables = {{type = 'once', sound_name = 'a'}, 5,"
        " {type = 'once', sound_name = 'b', pre_delay = 0.05}}}");
    EXPECT_EQ(take_log(), (std::vector<std::string>{
                              "* generate soundable fatal: not a table",
                              "! soundable union init warning: couldn't initialize element 2, "
                              "skipping"}));
    ref<particle> body = mkref(new particle);
    body->p = vecco<double, 3>(7, 0, 0);
    u->set_particle(body);
    u->update(listener, 0.1);
    EXPECT_EQ(pool.count_voices_used(), 1);
    EXPECT_FALSE(u->is_finished());
    u->update(listener, 0.1);
    EXPECT_EQ(pool.count_voices_used(), 2);
    mix();
    EXPECT_TRUE(u->is_finished());
}

TEST_F(soundable_test, sequence_takes_one_step_an_update_and_holds_for_pauses) {
    const ref<soundable> made =
        make("{type = 'sequence', steps = {{type = 'none'}, 1.0, {type = 'once'}, 'skipped'}}");
    auto& seq = static_cast<soundable_sequence&>(*made);
    ASSERT_EQ(seq.steps.size(), 3u);
    const soundable* a = seq.steps[0].sound.get();
    const soundable* b = seq.steps[2].sound.get();
    EXPECT_EQ(seq.current.get(), a);
    std::string currents;
    for (int i = 0; i < 10; ++i) {
        seq.update(listener, 0.25);
        currents += seq.current.get() == a ? 'A' : (seq.current.get() == b ? 'B' : '?');
    }
    // A, the pause taken, four quarters of a second, B for one update, then A again
    EXPECT_EQ(currents, "AAAAABAAAA");
    EXPECT_FALSE(seq.is_finished());

    const ref<soundable> once = make(
        "{type = 'sequence', noloop_flag = true, steps = {{type = 'once', sound_name = 'a'}}}");
    EXPECT_FALSE(once->is_finished());
    once->update(listener, 0.1);
    // finished once its last step is taken, although the sound still plays
    EXPECT_TRUE(once->is_finished());
    EXPECT_FALSE(static_cast<soundable_sequence&>(*once).current->is_voice_done());
}

TEST_F(soundable_test, nesting_past_the_limit_or_into_itself_is_refused) {
    lua.run(
        "t = {type = 'union'} t.soundables = {t}"
        "s = {type = 'sequence'} s.steps = {s, 0.5}");
    for (const char* name : {"t", "s"}) {
        lua.push(name);
        EXPECT_TRUE(generate_soundable(lua)) << name;
        EXPECT_EQ(lua_gettop(lua), 1);
        lua_settop(lua, 0);
        const std::vector<std::string> log = take_log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front()[0], '*') << log.front();
    }
}

TEST_F(soundable_test, a_voice_handed_to_another_sound_is_left_alone) {
    const ref<soundable> s = make("{type = 'once', sound_name = 'a'}");
    s->update(listener, 0.1);
    ASSERT_TRUE(s->voice);
    mix();  // the sample ends; the voice is free again
    ASSERT_TRUE(s->voice->is_done());
    ref<ridaz_voice> other = pool.allocate_voice();
    ASSERT_EQ(other.get(), s->voice.get());
    other->init(make_sample(std::vector<int16_t>(5000, 500), true, 0, 5000));
    other->ready();

    EXPECT_TRUE(s->is_voice_done());
    s->stop_voice();
    mix();
    mix();
    EXPECT_FALSE(other->is_done());
    EXPECT_FALSE(mix()[1000] == 0);
}

TEST_F(soundable_test, group_play_respects_the_group_and_names_unknown_groups) {
    soundable s;
    s.group_play(listener, "sway", "a", 1, 1, 0.5);  // the group's clock has not run yet
    EXPECT_FALSE(s.voice);
    update_soundable_groups(0.05);
    s.group_play(listener, "sway", "a", 1, 1, 0.5);
    s.group_play(listener, "sway", "b", 1, 1, 0.5);  // same frame: refused
    EXPECT_EQ(pool.count_voices_used(), 1);
    EXPECT_EQ(get_soundable_group("sway")->entries.size(), 1u);
    take_log();
    s.group_play(listener, "footstep", "a", 1, 1, 0.5);
    EXPECT_EQ(take_log(), std::vector<std::string>{
                              "* soundable group play warning: unknown group name ``footstep''"});
}

TEST_F(soundable_test, sway_sounds_on_a_strong_push_and_again_only_when_the_swing_turns) {
    const ref<soundable> made = make("{type = 'sway', sound_name = 'a', noise_factor = 0}");
    auto& sway = static_cast<soundable_sway&>(*made);
    ref<particle> body = mkref(new particle);
    sway.set_particle(body);
    update_soundable_groups(1);

    body->sway_f = vecco<double, 3>(1, 0, 0);  // loud 0.01: below the threshold
    sway.update(listener, 0.02);
    EXPECT_FALSE(started(sway));
    EXPECT_FALSE(sway.sounded);

    body->sway_f = vecco<double, 3>(50, 0, 0);  // loud 0.5
    sway.update(listener, 0.02);
    EXPECT_TRUE(started(sway));
    EXPECT_TRUE(sway.sounded);
    update_soundable_groups(1);
    sway.update(listener, 0.02);  // pushed on the same way: no turn, no sound
    EXPECT_FALSE(started(sway));

    // Pushed back hard, the swing turns and sounds again.
    body->sway_f = vecco<double, 3>(-5000, 0, 0);
    bool again = false;
    for (int i = 0; i < 20 && !again; ++i) {
        update_soundable_groups(1);
        sway.update(listener, 0.02);
        again = started(sway);
    }
    EXPECT_TRUE(again);
}

}  // namespace
