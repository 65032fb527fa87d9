// Lens effects without a window: the factory's words, z orders and report lines, the
// blink's closure, the alphatint's fades and flash, and the rain's bounded counts.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "render/lenseffect_alphatint.h"
#include "render/lenseffect_blink.h"
#include "render/lenseffect_rainy.h"
#include "render/lenseffect_wavy.h"
#include "support/lua_test_state.h"

namespace {

struct made {
    ref<lenseffect> effect;
    std::string log;
};

made make(const lua_test_state& L, const std::string& table) {
    L.push(table);
    const int top = lua_gettop(L);
    testing::internal::CaptureStdout();
    made result{generate_lenseffect(L), ""};
    result.log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(lua_gettop(L), top) << table;
    lua_pop(L, 1);
    return result;
}

template <class Kind>
Kind& as(const ref<lenseffect>& e) {
    return dynamic_cast<Kind&>(*e);
}

}  // namespace

TEST(lenseffect_factory, every_word_makes_its_kind_in_its_draw_order) {
    lua_test_state L;
    struct row {
        const char* table;
        const char* kind;  // typeid name, empty for none made
        double z;
        const char* log;
    };
    const row rows[] = {
        {"{type = 'none'}", typeid(lenseffect).name(), 0, ""},
        {"{type = 'rainy'}", typeid(lenseffect_rainy).name(), 0, ""},
        {"{type = 'wavy'}", typeid(lenseffect_wavy).name(), 0.1, ""},
        {"{type = 'blink'}", typeid(lenseffect_blink).name(), 0.2, ""},
        {"{type = 'alphatint'}", typeid(lenseffect_alphatint).name(), 0.3, ""},
        // No "type" is the empty word, which is no kind.
        {"{}", "", 0, "* generate lenseffect fatal: unknown type ``''\n"},
        {"{type = 'fog'}", "", 0, "* generate lenseffect fatal: unknown type ``fog''\n"},
        {"'wavy'", "", 0, "* generate lenseffect fatal: not a table\n"},
    };
    for (const row& r : rows) {
        const made m = make(L, r.table);
        EXPECT_EQ(m.log, r.log) << r.table;
        const lenseffect* effect = m.effect.get();
        EXPECT_EQ(effect ? typeid(*effect).name() : "", std::string(r.kind)) << r.table;
        if (m.effect) {
            EXPECT_EQ(m.effect->z_order(), r.z) << r.table;
        }
    }
}

TEST(lenseffect_wavy, every_wavy_starts_with_the_same_phases) {
    lua_test_state L;
    const ref<lenseffect> a = make(L, "{type = 'wavy'}").effect;
    const ref<lenseffect> b = make(L, "{type = 'wavy'}").effect;
    const lenseffect_wavy& wa = as<lenseffect_wavy>(a);
    ASSERT_EQ(wa.phases.size(), 14u * 11u);
    EXPECT_EQ(wa.phases, as<lenseffect_wavy>(b).phases);
    // x phase from the second draw, y phase from the first.
    rngen rn;
    rn.seed(25);
    const double u = rn.get();
    EXPECT_DOUBLE_EQ(wa.phases[0][1], 2 * M_PI * u);
    EXPECT_DOUBLE_EQ(wa.phases[0][0], 2 * M_PI * rn.get());
}

TEST(lenseffect_blink, level_follows_offset_black_counter_and_lock) {
    lua_test_state L;
    struct row {
        const char* table;
        int updates;       // of 0.05 s
        double low, high;  // bounds of the level after them
        int locked;
    };
    const row rows[] = {
        // Held shut for the first two seconds whatever the oscillators do.
        {"{type = 'blink', init_black_counter = 2}", 39, 1.5, 1.5, 0},
        // Then it opens from 1.5 as the level decays.
        {"{type = 'blink', init_black_counter = 2, offset = -10}", 41, 0, 1.5 * 0.85, 0},
        // Targets of about -3 let the level decay toward 0: the eyes stay open.
        {"{type = 'blink', offset = -10, init_level = 1}", 100, 0, 0.001, 0},
        // Targets of about 3 keep the lids closing.
        {"{type = 'blink', offset = 10}", 100, 1, 2, 0},
        // Locked by the first update: 0.85 x 1.3 + 0.3.
        {"{type = 'blink', offset = 10, lock_flag = true, init_level = 1.3}", 1, 1.405, 1.405, 1},
        {"{type = 'blink', offset = 10, lock_flag = true, init_level = 1.3}", 50, 1.405, 1.405, 1},
        {"{type = 'blink', offset = -10, lock_flag = true, init_level = 1.3}", 50, 0, 1.3, 0},
    };
    for (const row& r : rows) {
        ref<lenseffect> e = make(L, r.table).effect;
        for (int n = 0; n < r.updates; ++n) e->update(0.05);
        const lenseffect_blink& b = as<lenseffect_blink>(e);
        EXPECT_GE(b.level, r.low - 1e-12) << r.table;
        EXPECT_LE(b.level, r.high + 1e-12) << r.table;
        EXPECT_EQ(b.locked, r.locked) << r.table;
    }
}

TEST(lenseffect_blink, seed_is_truncated_and_equal_seeds_blink_alike) {
    lua_test_state L;
    ref<lenseffect> a = make(L, "{type = 'blink', seed = 7.9}").effect;
    ref<lenseffect> b = make(L, "{type = 'blink', seed = 7}").effect;
    ref<lenseffect> c = make(L, "{type = 'blink', seed = 8}").effect;
    EXPECT_EQ(as<lenseffect_blink>(a).phases, as<lenseffect_blink>(b).phases);
    EXPECT_NE(as<lenseffect_blink>(a).phases, as<lenseffect_blink>(c).phases);
    for (double dt : {0.016, 0.033, 0.1, 0.25, 0.016, 0.5}) {
        a->update(dt);
        b->update(dt);
        EXPECT_EQ(as<lenseffect_blink>(a).level, as<lenseffect_blink>(b).level);
    }
}

TEST(lenseffect_alphatint, flags_fades_and_flash_decay) {
    lua_test_state L;
    struct row {
        const char* table;
        bool tint, mask, flash;
        double dt;
        int updates;
        float mask_alpha, flash_red;  // after the updates
    };
    const row rows[] = {
        // Only a tint: no mask or flash is drawn.
        {"{type = 'alphatint', tint = '808080'}", true, false, false, 0.1, 1, 0, 0},
        // A mask fading in at 0.5 a second is full after 2 s and holds there.
        {"{type = 'alphatint', mask = '00000000', mask_alpha_rate = 0.5}", false, true, false, 0.5,
         2, 0.5f, 0},
        {"{type = 'alphatint', mask = '00000000', mask_alpha_rate = 0.5}", false, true, false, 0.5,
         10, 1, 0},
        // A negative rate fades out and stops at 0.
        {"{type = 'alphatint', mask = '000000ff', mask_alpha_rate = -1}", false, true, false, 0.25,
         10, 0, 0},
        // A flash halves every sixtieth of a second whatever the frame rate.
        {"{type = 'alphatint', flash = 'ffffff', flash_decay = 0.5}", false, false, true, 1.0 / 60,
         1, 0, 0.5f},
        {"{type = 'alphatint', flash = 'ffffff', flash_decay = 0.5}", false, false, true,
         2.0 / 60 + 1e-9, 1, 0, 0.25f},
        {"{type = 'alphatint', flash = 'ffffff', flash_decay = 0.5}", false, false, true, 1.0 / 120,
         4, 0, 0.25f},
        // A step of a day decays at most a minute of steps, without spinning.
        {"{type = 'alphatint', flash = 'ffffff', flash_decay = 0.5}", false, false, true, 86400, 1,
         0, 0},
    };
    for (const row& r : rows) {
        ref<lenseffect> e = make(L, r.table).effect;
        const lenseffect_alphatint& a = as<lenseffect_alphatint>(e);
        EXPECT_EQ(a.tint_flag, r.tint) << r.table;
        EXPECT_EQ(a.mask_flag, r.mask) << r.table;
        EXPECT_EQ(a.flash_flag, r.flash) << r.table;
        for (int n = 0; n < r.updates; ++n) e->update(r.dt);
        EXPECT_NEAR(a.mask[3], r.mask_alpha, 1e-6) << r.table;
        EXPECT_NEAR(a.flash[0], r.flash_red, 1e-6) << r.table;
    }
}

TEST(lenseffect_rainy, counts_are_bounded_and_splashes_cycle_their_frames) {
    lua_test_state L;
    struct row {
        const char* table;
        int drops;
        size_t splashes;
        const char* log;
    };
    const row rows[] = {
        {"{type = 'rainy'}", 75, 15, ""},
        {"{type = 'rainy', num_drops = 0, num_splashes = 0}", 0, 0, ""},
        // Negative means none.
        {"{type = 'rainy', num_drops = -5, num_splashes = -1}", 0, 0, ""},
        {"{type = 'rainy', num_drops = 2.9}", 2, 15, ""},
        {"{type = 'rainy', num_drops = 1e12, num_splashes = 0}", 10000, 0,
         "! lenseffect_rainy init warning: num_drops 1e+12 capped to 10000\n"},
        {"{type = 'rainy', num_splashes = 1e9}", 75, 1000,
         "! lenseffect_rainy init warning: num_splashes 1e+09 capped to 1000\n"},
    };
    for (const row& r : rows) {
        const made m = make(L, r.table);
        lenseffect_rainy& rain = as<lenseffect_rainy>(m.effect);
        EXPECT_EQ(m.log, r.log) << r.table;
        EXPECT_EQ(rain.num_drops, r.drops) << r.table;
        EXPECT_EQ(rain.splashes.size(), r.splashes) << r.table;
    }
    ref<lenseffect> e = make(L, "{type = 'rainy', num_splashes = 40}").effect;
    lenseffect_rainy& rain = as<lenseffect_rainy>(e);
    for (int n = 0; n < 5; ++n) {
        std::vector<int> before;
        for (const auto& s : rain.splashes) before.push_back(s.frame);
        e->update(0);
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(rain.splashes[k].frame, (before[k] + 1) % 3);
            EXPECT_GE(rain.splashes[k].position[0], 0);
            EXPECT_LE(rain.splashes[k].position[1], 1);
        }
    }
}
