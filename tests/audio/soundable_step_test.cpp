// Footsteps: the profile table with its pitch variants, the beat, the level crossings and the
// surface lookup through the ground the listener carries.
#include "audio/soundable_step.h"

#include <map>

#include "soundable_fixture.h"
#include "util/particle.h"

namespace {

// Ground made of named strips along x, as an area's labels would name it.
class strip_ground : public step_ground {
  public:
    std::string step_sample_at(const vecco<double, 3>& p) const override {
        return p[0] < 10 ? "grass" : (p[0] < 20 ? "stone" : "");
    }
};

using step_test = soundable_test;

TEST_F(step_test, each_layer_is_stored_under_five_pitch_variants) {
    soundable_step::add_profile_layers("K", "S", 1, 0, 1, 0);
    const std::map<std::string, double> rates = {
        {"K_low", 0.64}, {"K_midlow", 0.8}, {"K", 1.0}, {"K_midhigh", 1.25}, {"K_high", 1.5625}};
    EXPECT_EQ(soundable_step::profiles().size(), 5u);
    for (const auto& [key, rate] : rates) {
        const auto& layers = soundable_step::profiles()[key];
        ASSERT_EQ(layers.size(), 1u) << key;
        EXPECT_EQ(layers[0].sample_name, "S");
        EXPECT_DOUBLE_EQ(layers[0].rate, rate) << key;
        EXPECT_DOUBLE_EQ(layers[0].volume, 0.25);
    }
    soundable_step::add_profile_layers("K", "T", 2, 0.5, 0.25, 0.1);
    const auto& high = soundable_step::profiles()["K_high"];
    ASSERT_EQ(high.size(), 2u);
    EXPECT_EQ(high[1].sample_name, "T");
    EXPECT_DOUBLE_EQ(high[1].rate, 3.125);
    EXPECT_DOUBLE_EQ(high[1].rate_swing, 0.5);
    EXPECT_DOUBLE_EQ(high[1].volume, 0.0625);
    EXPECT_DOUBLE_EQ(high[1].volume_swing, 0.1);

    // A runaway script cannot grow one profile without end: a refused layer goes to none of
    // the pitch variants either, and says so.
    take_log();
    for (int i = 0; i < 100; ++i) soundable_step::add_profile_layers("K", "S", 1, 0, 1, 0);
    for (const auto& [key, rate] : rates)
        EXPECT_EQ(soundable_step::profiles()[key].size(), soundable_step::max_layers) << key;
    const std::vector<std::string> lines = take_log();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "! soundable step add profile layers warning: profile ``K'' is full, layer ``S'' "
              "dropped");
}

TEST_F(step_test, the_beat_keeps_its_phase_and_every_layer_sounds) {
    strip_ground ground;
    listener.ground = &ground;
    soundable_step::add_profile_layers("grass", "grass", 1, 0, 1, 0);
    soundable_step::add_profile_layers("grass", "grass2", 1, 0, 1, 0);
    struct row {
        const char* table;
        double x;  // where the walker stands
        double dt;
        std::vector<int> starts;
    } rows[] = {
        // starts at 0, falls to -0.1 at the first update and becomes 0.3
        {"{type = 'step', delay = 0.4}", 5, 0.1, {1, 5, 9, 13}},
        // with exact steps the countdown reaches 0 itself, and 0 steps: the phase is kept
        {"{type = 'step', delay = 0.5}", 5, 0.125, {1, 4, 8, 12, 16}},
        {"{type = 'step'}", 5, 0.1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"{type = 'step', delay = -1}",
         5,
         0.1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        // stone has no profile, and air names none: silent, without a message
        {"{type = 'step', delay = 0.4}", 15, 0.1, {}},
        {"{type = 'step', delay = 0.4}", 25, 0.1, {}},
    };
    for (const row& r : rows) {
        const ref<soundable> s = make(r.table);
        ref<particle> body = mkref(new particle);
        body->p = body->prev_p = vecco<double, 3>(r.x, 0, 0);
        s->set_particle(body);
        std::vector<int> at;
        for (int i = 1; i <= 16; ++i) {
            s->update(listener, r.dt);
            const int used = pool.count_voices_used();
            if (used) at.push_back(i);
            // two layers, two voices
            if (used) {
                EXPECT_EQ(used, 2) << r.table << " update " << i;
            }
            mix();
        }
        EXPECT_EQ(at, r.starts) << r.table << " at x " << r.x;
    }
    EXPECT_EQ(take_log(), std::vector<std::string>{});
}

TEST_F(step_test, crossing_a_block_level_steps_at_once_and_restarts_the_beat) {
    strip_ground ground;
    listener.ground = &ground;
    soundable_step::add_profile_layers("grass", "grass", 1, 0, 1, 0);
    const ref<soundable> made = make("{type = 'step', delay = 1, altistep_flag = true}");
    auto& s = static_cast<soundable_step&>(*made);
    ref<particle> body = mkref(new particle);
    s.set_particle(body);
    body->p = body->prev_p = vecco<double, 3>(5, 0, -0.4);
    s.update(listener, 0.25);  // the beat's first step
    EXPECT_EQ(pool.count_voices_used(), 1);
    mix();
    body->p[2] = -0.6;  // floor(-0.8) = -1 to floor(-1.2) = -2
    s.update(listener, 0.25);
    EXPECT_EQ(pool.count_voices_used(), 1);
    EXPECT_DOUBLE_EQ(s.countdown, 1);
    mix();
    body->prev_p = body->p;
    body->p[2] = std::nan("");  // a broken height never counts as a crossing
    s.update(listener, 0.25);
    EXPECT_EQ(pool.count_voices_used(), 0);
}

TEST_F(step_test, without_ground_footsteps_are_silent_with_one_report) {
    soundable_step::add_profile_layers("", "grass", 1, 0, 1, 0);
    const ref<soundable> s = make("{type = 'step'}");
    for (int i = 0; i < 5; ++i) s->update(listener, 0.1);
    EXPECT_EQ(pool.count_voices_used(), 0);
    EXPECT_EQ(take_log(), std::vector<std::string>{
                              "! soundable get step sample warning: no area under the source"});
}

}  // namespace
