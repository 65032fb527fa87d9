// The sound kind played through a running mixer with no audio device: its voices are mixed
// straight into buffers. When it plays, on which channel, which voice it takes, where the
// terrain's step sample comes from, and what bad descriptions and missing pieces give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/ridaz_mixer.h"
#include "renderables/renderable_sound.h"
#include "script/game_rn.h"
#include "support/asset_folder.h"
#include "support/lua_test_state.h"
#include "util/particle.h"
#include "world/world.h"
#include "world/world_sound_outlet.h"

namespace {

constexpr int block = 1024;
// Short enough to end inside one mixed block, so each play's voice is free again after it.
constexpr int short_frames = 100;

class sound_kind : public ::testing::Test {
  protected:
    void SetUp() override {
        assets.write_wav("data/sound/short.wav", short_frames, 1000);
        assets.write_wav("data/sound/long.wav", 20 * block, 8000);
        assets.write_wav("data/sound/step.wav", 20 * block, 3000);
        pool.init(20);
        mixer = &pool;
        install_world_sound_outlet();
    }
    void TearDown() override {
        if (cur_world) {
            cur_world->close();
            delete cur_world;
            cur_world = nullptr;
        }
        pool.stop();
        mixer = nullptr;
        set_sound_outlet(nullptr);
    }

    // The kind built through the factory from the keys of a description that names no type;
    // printed holds its report lines.
    ref<renderable> build(const std::string& keys) {
        const std::string description = "{type='sound', " + keys.substr(1);
        L.push(description);
        testing::internal::CaptureStdout();
        ref<renderable> made = generate_renderable(L);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), 1) << description;
        lua_settop(L, 0);
        EXPECT_TRUE(dynamic_cast<renderable_sound*>(made.get())) << description;
        return made;
    }
    static renderable_sound& sound(const ref<renderable>& r) {
        return dynamic_cast<renderable_sound&>(*r);
    }
    std::vector<short> mix() {
        std::vector<short> out(2 * block);
        pool.mix_stereo_data(out.data(), block);
        return out;
    }
    // One update; true when it started a sound (the pool was silent before it).
    bool plays_on_update(const ref<renderable>& s, double dt, particle* body = nullptr) {
        testing::internal::CaptureStdout();
        s->update(body, dt);
        printed += testing::internal::GetCapturedStdout();
        const bool started = pool.count_voices_used() > 0;
        mix();
        return started;
    }
    void open_world_with_terrain(const std::string& step_sample) {
        testing::internal::CaptureStdout();
        game::init_RN();
        cur_world = new world;
        cur_world->init(nullptr);
        ref<area> a = mkref(new area);
        a->init(L, "a", vecco<int, 2>(4, 4));
        if (step_sample != "none") {
            ref<terrain> ground = mkref(new terrain);
            ground->step_sample = step_sample;
            a->add_terrain(ground);
        }
        cur_world->open_area(a);
        cur_world->set_cur_area("a");
        testing::internal::GetCapturedStdout();
    }

    asset_folder assets;
    ridaz_mixer pool;
    lua_test_state L;
    std::string printed;
};

TEST_F(sound_kind, PlaysAtTheUpdatesItsTimingGives) {
    const struct {
        const char* description;
        std::vector<double> dts;
        std::vector<int> plays;  // the updates, counted from 1, that start a sound
    } cases[] = {
        // Defaults: once, at the first update, then never again.
        {"{base_sample='data/sound/short.wav'}", {0.1, 0.1, 0.1, 0.1}, {1}},
        // The delay runs out in the second update, but that update plays nothing.
        {"{base_sample='data/sound/short.wav', delay=0.5}", {0.25, 0.25, 0.25, 0.25}, {3}},
        // A repeat every half second: two plays per second.
        {"{base_sample='data/sound/short.wav', repeat_flag=true, repeat_time=0.5}",
         {0.25, 0.25, 0.25, 0.25, 0.25, 0.25},
         {2, 4, 6}},
        // An explicit rate wins over the time.
        {"{base_sample='data/sound/short.wav', repeat_flag=true, repeat_time=0.5, "
         "repeat_rate=1}",
         {0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25, 0.25},
         {4, 8}},
        // A long update plays once and leaves the counter at 2, paid off one play at a time.
        {"{base_sample='data/sound/short.wav', repeat_flag=true, repeat_rate=1}",
         {3, 0, 0, 0},
         {1, 2, 3}},
        // A starting phase shortens the first wait.
        {"{base_sample='data/sound/short.wav', repeat_flag=true, repeat_counter=0.75}",
         {0.25, 0.25, 0.25, 0.25, 0.25},
         {1, 5}},
        // A negative rate never reaches a play and never hangs.
        {"{base_sample='data/sound/short.wav', repeat_flag=true, repeat_rate=-2}", {1, 1, 1}, {}},
        // Without a sample there is nothing to play.
        {"{}", {0.1, 0.1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ref<renderable> s = build(c.description);
        ASSERT_TRUE(s);
        std::vector<int> plays;
        for (std::size_t i = 0; i < c.dts.size(); ++i)
            if (plays_on_update(s, c.dts[i])) plays.push_back(static_cast<int>(i) + 1);
        EXPECT_EQ(plays, c.plays);
    }
}

TEST_F(sound_kind, DefaultsPlayAtFullVolumeOnTheLeftChannelOnly) {
    // The pan of 0 is the left channel; the centre must be asked for.
    const struct {
        const char* description;
        bool right_heard;
    } cases[] = {
        {"{base_sample='data/sound/long.wav'}", false},
        {"{base_sample='data/sound/long.wav', pan=0.5}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        ref<renderable> s = build(c.description);
        s->update(nullptr, 0.1);
        mix();  // the gains ramp up over the first block
        const std::vector<short> out = mix();
        EXPECT_GT(out[2 * (block - 1)], 4000);
        EXPECT_EQ(out[2 * (block - 1) + 1] > 1000, c.right_heard);
        s.clear();
        pool.stop();
        pool.init(20);
    }
}

TEST_F(sound_kind, RestartsItsOwnVoiceButNeverOneAnotherUserNowHolds) {
    ref<renderable> s =
        build("{base_sample='data/sound/long.wav', repeat_flag=true, repeat_rate=1, pan=0.5}");
    s->update(nullptr, 1);
    mix();
    s->update(nullptr, 1);
    // Still sounding: the second play restarted the first voice instead of taking another.
    EXPECT_EQ(pool.count_voices_used(), 1);

    ref<renderable> brief =
        build("{base_sample='data/sound/short.wav', repeat_flag=true, repeat_rate=1}");
    brief->update(nullptr, 1);
    mix();  // its voice finishes
    // Another user borrows that very voice, the lowest free one.
    const ref<ridaz_voice> other = pool.allocate_voice();
    ASSERT_TRUE(other);
    const uint32_t owner = other->get_generation();
    other->init(std::string("data/sound/step.wav"));
    other->ready();
    ASSERT_EQ(pool.count_voices_used(), 2);
    brief->update(nullptr, 1);
    // The brief sound took a voice of its own and left the other user's playing.
    EXPECT_EQ(pool.count_voices_used(), 3);
    EXPECT_EQ(other->get_generation(), owner);
    EXPECT_FALSE(other->is_done());
}

TEST_F(sound_kind, TakesItsSampleFromTheTopTerrainUnderTheBody) {
    particle inside, outside;
    inside.p = {1.5, 2.5, 0};
    outside.p = {9, 9, 0};
    const struct {
        const char* terrain_step;  // "none": the area has no terrain
        particle* body;
        bool world;
        bool plays;
        const char* printed;
    } cases[] = {
        // The terrain's step sample replaces the description's.
        {"data/sound/step.wav", &inside, true, true, ""},
        // An empty step sample keeps the description's.
        {"", &inside, true, true, ""},
        // No terrain at the spot, or none at all, or no world: no terrain sound.
        {"data/sound/step.wav", &outside, true, false, ""},
        {"none", &inside, true, false, ""},
        {"data/sound/step.wav", &inside, false, false, ""},
        // A step sample that cannot be loaded empties the sample.
        {"data/sound/gone.wav", &inside, true, false, "gone.wav"},
        {"data/sound/step.wav", nullptr, true, false,
         "* renderable sound play fatal: no body particle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.terrain_step) + (c.world ? " in a world" : " no world"));
        if (c.world) open_world_with_terrain(c.terrain_step);
        ref<renderable> s =
            build("{base_sample='data/sound/long.wav', terrain_step_flag=true, pan=1}");
        printed.clear();
        EXPECT_EQ(plays_on_update(s, 0.1, c.body), c.plays);
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        if (c.plays) {
            sound(s).voice.clear();
            pool.stop();
            pool.init(20);
        }
        TearDown();
        SetUp();
    }
}

TEST_F(sound_kind, TheStepSampleIsHeardInPlaceOfTheDescriptions) {
    open_world_with_terrain("data/sound/step.wav");
    particle body;
    body.p = {1, 1, 0};
    ref<renderable> s = build("{base_sample='data/sound/long.wav', terrain_step_flag=true, pan=1}");
    s->update(&body, 0.1);
    mix();
    const std::vector<short> out = mix();
    // The step sample's level (3000), not the description's (8000), on the right channel,
    // which a full volume mixes at twice its level.
    EXPECT_NEAR(out[2 * (block - 1) + 1], 2 * 3000, 100);
    EXPECT_EQ(out[2 * (block - 1)], 0);
}

TEST_F(sound_kind, SwingsReplayAlikeFromTheFixedSeed) {
    const std::string description =
        "{base_sample='data/sound/long.wav', swing_flag=true, swing_volume_range=0.4, "
        "swing_pan_range=0.4, pan=0.5}";
    std::vector<std::vector<short>> heard;
    for (int run = 0; run < 2; ++run) {
        ref<renderable> s = build(description);
        s->update(nullptr, 0.1);
        mix();
        heard.push_back(mix());
        s.clear();
        pool.stop();
        pool.init(20);
    }
    EXPECT_EQ(heard[0], heard[1]);
    // A swing of volume and pan moves the level away from the centred full volume.
    EXPECT_NE(heard[0][2 * (block - 1)], heard[0][2 * (block - 1) + 1]);
}

TEST_F(sound_kind, MissingPiecesPlayNothingAndKeepDefinedSettings) {
    ref<renderable> bad = build("{base_sample='data/sound/gone.wav', rate=3, delay=2}");
    ASSERT_TRUE(bad);
    EXPECT_NE(printed.find("* renderable sound lua init fatal: couldn't load sample "
                           "``data/sound/gone.wav''"),
              std::string::npos)
        << printed;
    // The keys after the failed load are not read: the settings keep their defaults.
    EXPECT_EQ(sound(bad).rate, 1);
    EXPECT_EQ(sound(bad).delay, 0);
    EXPECT_FALSE(sound(bad).repeat_flag);
    EXPECT_FALSE(plays_on_update(bad, 0.1));

    // No mixer, and then no outlet at all: the play is dropped quietly.
    ref<renderable> s =
        build("{base_sample='data/sound/short.wav', repeat_flag=true, repeat_rate=1}");
    mixer = nullptr;
    s->update(nullptr, 1);
    set_sound_outlet(nullptr);
    s->update(nullptr, 1);
    mixer = &pool;
    EXPECT_EQ(pool.count_voices_used(), 0);
    EXPECT_FALSE(sound(s).voice);

    // Twenty voices all busy: the play is dropped, nothing is stolen.
    install_world_sound_outlet();
    std::vector<ref<ridaz_voice>> busy;
    for (int i = 0; i < 20; ++i)
        busy.push_back(pool.play(std::string("data/sound/long.wav"), 1, 1, 0.5));
    s->update(nullptr, 1);
    EXPECT_FALSE(sound(s).voice);
    EXPECT_EQ(pool.count_voices_used(), 20);

    vecco<double, 3> min(1, 2, 3), max(4, 5, 6);
    s->compute_bounding_box(min, max);
    EXPECT_TRUE((min == vecco<double, 3>(1, 2, 3)));
    EXPECT_EQ(s->compute_bounding_radius(), 0);
}

}  // namespace
