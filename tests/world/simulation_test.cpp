// Area simulations: the factory's words and reports, lookups by name in list order, deferred
// removal, and the sway simulation's state, limits, timers and huge or broken steps.
#include "world/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/render_switches.h"
#include "script/game_rn.h"
#include "support/lua_test_state.h"
#include "world/area.h"
#include "world/simulation_sway.h"
#include "world/world.h"
#include "world_test_support.h"

namespace {

using v3 = vecco<double, 3>;

// Records the order of the updates it gets.
class counting_simulation : public simulation {
  public:
    std::vector<std::string>* log = nullptr;
    void update(double) override { log->push_back(name); }
};

ref<simulation> counting(const std::string& name, std::vector<std::string>& log) {
    counting_simulation* made = new counting_simulation;
    made->name = name;
    made->log = &log;
    return mkref<simulation>(made);
}

// The factory on a description given as Lua source, with the report lines it wrote.
struct made_simulation {
    ref<simulation> made;
    std::string lines;
};

made_simulation make(const lua_test_state& L, const std::string& name,
                     const std::string& description) {
    L.push(description);
    testing::internal::CaptureStdout();
    made_simulation result{generate_simulation(name, L), ""};
    result.lines = testing::internal::GetCapturedStdout();
    lua_pop(L, 1);
    return result;
}

// The table push_state gives, as "velocity acceleration", or "{}" when it is empty.
std::string state_of(lua_State* L, simulation& s) {
    const int top = lua_gettop(L);
    s.push_state(L);
    std::string text;
    lua_pushnil(L);
    int fields = 0;
    while (lua_next(L, -2)) {
        ++fields;
        lua_pop(L, 1);
    }
    if (fields == 0) {
        text = "{}";
    } else {
        lua_getfield(L, -1, "velocity");
        lua_getfield(L, -2, "acceleration");
        text = std::to_string(lua_tonumber(L, -2)) + " " + std::to_string(lua_tonumber(L, -1));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);
    return text;
}

class simulation_fixture : public ::testing::Test {
  protected:
    lua_test_state lua;
    ref<area> a;

    void SetUp() override {
        game::init_RN();       // the world's sky draws its seed
        shadows_flag = false;  // no GL context here
        a = open_world_with_area(lua, "a", vecco<int, 2>(8, 8));
    }
    void TearDown() override { close_world_quietly(); }

    ref<sprite> add(const std::string& name) {
        ref<sprite> s = generate_sprite(a.get(), name, v3(1, 1, 0));
        a->add_sprite(s);
        return s;
    }
    ref<simulation_sway> sway(const std::string& description) {
        ref<simulation_sway> s = mkref(new simulation_sway);
        lua.push("{" + description + "}");
        s->lua_init(lua);
        lua_pop(lua.get(), 1);
        return s;
    }
};

TEST_F(simulation_fixture, the_factory_makes_the_kinds_and_reports_bad_descriptions) {
    const struct {
        const char* why;
        const char* description;
        bool made;
        const char* lines;
    } cases[] = {
        {"the base kind", "{type = 'none'}", true, ""},
        {"the sway kind", "{type = 'sway', sprite_name = 'x'}", true, ""},
        {"a description that is no table", "'sway'", false,
         "* generate simulation fatal: not a table\n"},
        {"no type word reads as the empty word", "{}", false,
         "* generate simulation fatal: unknown simulation type ``''\n"},
        {"the word is compared exactly", "{type = 'Sway'}", false,
         "* generate simulation fatal: unknown simulation type ``Sway''\n"},
        {"a zero mass is taken as 1", "{type = 'sway', mass = 0}", true,
         "! simulation sway init warning: mass must be finite and non-zero, using 1\n"},
    };
    for (const auto& c : cases) {
        const made_simulation m = make(lua, "x", c.description);
        EXPECT_EQ(bool(m.made), c.made) << c.why;
        EXPECT_EQ(m.lines, c.lines) << c.why;
        if (m.made) {
            EXPECT_EQ(m.made->name, "x") << c.why;
        }
    }
    EXPECT_EQ(simulation_kind_words(), std::vector<std::string>{"sway"});
    const made_simulation plain = make(lua, "x", "{type = 'none'}");
    EXPECT_EQ(state_of(lua, *plain.made), "{}");
}

TEST_F(simulation_fixture, names_are_found_in_list_order_and_deleted_ones_go_before_updating) {
    std::vector<std::string> updated;
    const ref<simulation> first = counting("x", updated);
    const ref<simulation> second = counting("x", updated);
    a->add_simulation(first);
    a->add_simulation(second);
    a->add_simulation(counting("y", updated));
    EXPECT_EQ(a->find_simulation("x").get(), first.get());
    first->deleted = true;
    EXPECT_EQ(a->find_simulation("x").get(), second.get());
    // Deleted and replaced in one step: the new one is found at once.
    second->deleted = true;
    a->add_simulation(counting("x", updated));
    EXPECT_EQ(a->simulations.size(), 4u);
    a->update(unused_listener(), 0.1);
    EXPECT_EQ(updated, (std::vector<std::string>{"y", "x"}));
    EXPECT_EQ(a->simulations.size(), 2u);
    EXPECT_FALSE(a->find_simulation("z"));
}

TEST_F(simulation_fixture, an_empty_handle_never_enters_the_list) {
    testing::internal::CaptureStdout();
    a->add_simulation(ref<simulation>());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* area add simulation fatal: no simulation to add to area ``a''\n");
    EXPECT_TRUE(a->simulations.empty());
    a->update(unused_listener(), 0.1);
}

TEST_F(simulation_fixture, sway_reports_its_push_and_keeps_its_body) {
    const ref<simulation_sway> s = sway("sprite_name = 'grass'");
    // Before the sprite exists: the report on every update, and no motion.
    testing::internal::CaptureStdout();
    s->update(0.1);
    s->update(0.1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* simulation sway update fatal: no body particle for simulation\n"
              "* simulation sway update fatal: no body particle for simulation\n");
    const ref<sprite> grass = add("grass");
    s->update(0.1);
    EXPECT_EQ(state_of(lua, *s), "0.000000 0.000000");  // at rest without a push or breeze
    grass->body->sway_f = v3(2, 0, 0);
    s->update(0.05);
    EXPECT_EQ(s->acceleration, v3(2, 0, 0));
    const std::string state = state_of(lua, *s);
    EXPECT_EQ(state.substr(state.find(' ') + 1), "2.000000");
    EXPECT_GT(s->velocity.length(), 0);
    // The particle stays with the simulation once the sprite is gone.
    a->del_sprite(grass);
    a->update(unused_listener(), 0);
    testing::internal::CaptureStdout();
    s->update(0.05);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(grass->body->p, v3(1, 1, 0));  // the body is never moved
}

TEST_F(simulation_fixture, sway_stays_in_its_limits_and_damps_once_per_tenth_of_a_second) {
    add("b")->body->sway_f = v3(50, -20, 5);
    const ref<simulation_sway> s = sway(
        "sprite_name = 'b', snapback = 0.1, snapspeed = 1, dampening = 1,"
        " noise_factor = 1, breeze_factor = 0.5, max_speed = 0.3, max_distance = 0.05");
    for (int i = 0; i < 100; ++i) {
        s->update(0.07);
        ASSERT_LE(s->position.length(), 0.05 + 1e-12);
        ASSERT_LE(s->velocity.length(), 0.3 + 1e-12);
    }
    // Steps of 0.25 s leave the fraction of a period over for the next step: the timer
    // runs 0.25 overdue -> 2 or 3 dampings, always ending in [0, 0.1).
    const ref<simulation_sway> d = sway("sprite_name = 'b', dampening = 0.5");
    const double timers[] = {0.05, 0.1, 0.05, 0.1};
    for (double expected : timers) {
        d->update(0.25);
        EXPECT_NEAR(d->damping_timer, std::fmod(expected, 0.1), 1e-9);
    }
}

TEST_F(simulation_fixture, equal_seeds_evolve_alike_and_a_zero_step_still_draws_the_noise) {
    add("b")->body->sway_f = v3(1, 2, 0);
    const ref<simulation_sway> one = sway("sprite_name = 'b', seed = 9, breeze_factor = 0.3");
    const ref<simulation_sway> two = sway("sprite_name = 'b', seed = 9, breeze_factor = 0.3");
    for (int i = 0; i < 20; ++i) {
        one->update(0.03);
        two->update(0.03);
    }
    EXPECT_EQ(one->position, two->position);
    EXPECT_EQ(one->velocity, two->velocity);
    // dt = 0: two draws for the noise, a new push, and no motion.
    rngen expected = two->rn;
    expected.get();
    expected.get();
    const v3 position = two->position;
    two->update(0);
    EXPECT_EQ(two->rn.get(), expected.get());
    EXPECT_EQ(two->position, position);
    EXPECT_NEAR(two->acceleration.length(), std::sqrt(5.0), 1e-12);
}

TEST_F(simulation_fixture, a_huge_or_broken_step_ends_with_finite_state) {
    add("b")->body->sway_f = v3(1, 0, 0);
    const double steps[] = {
        INFINITY,   // counts as no time
        -INFINITY,  // likewise
        NAN,        // likewise
        1e9,        // ten billion periods: taken at once, not one by one
        1e300,      // beyond any count of periods
    };
    for (double dt : steps) {
        const ref<simulation_sway> s = sway("sprite_name = 'b', breeze_factor = 0.5");
        s->update(dt);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(std::isfinite(s->position[i])) << dt;
            EXPECT_TRUE(std::isfinite(s->breeze[i])) << dt;
        }
        EXPECT_GE(s->damping_timer, 0) << dt;
        EXPECT_LE(s->damping_timer, 0.1 + 1e-9) << dt;
        EXPECT_GE(s->breeze_timer, 0) << dt;
    }
}

}  // namespace
