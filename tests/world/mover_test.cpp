// Movers: the factory's words and refusals, the sprite's calls (attach with no time, every
// step, the area it is in now), and the line kind's table of edge cases.
#include "world/mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "support/lua_test_state.h"
#include "util/tracer.h"
#include "world/area.h"
#include "world/mover_factory.h"
#include "world/mover_line.h"
#include "world_test_support.h"

namespace {

using v3 = vecco<double, 3>;
constexpr double pi = std::numbers::pi;

class mover_fixture : public ::testing::Test {
  protected:
    lua_test_state L;
    ref<area> a = make_area("a");

    static ref<area> make_area(const std::string& name) {
        ref<area> made = mkref(new area);
        made->init(nullptr, name, vecco<int, 2>(8, 8));
        return made;
    }
    // Builds a mover from a Lua expression; the log lines go to *log when given.
    ref<mover> make(const std::string& description, std::string* log = nullptr,
                    area* where = nullptr) {
        L.push(description);
        const int top = lua_gettop(L);
        testing::internal::CaptureStdout();
        ref<mover> made = generate_mover(where ? where : a.get(), L);
        const std::string lines = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), top) << description;
        lua_pop(L.get(), 1);
        if (log) *log = lines;
        return made;
    }
    ref<sprite> add(const ref<area>& to, const std::string& name, v3 p = v3()) {
        ref<sprite> s = generate_sprite(to.get(), name, p);
        to->add_sprite(s);
        return s;
    }
    void TearDown() override {
        testing::internal::CaptureStdout();
        a->close();
        testing::internal::GetCapturedStdout();
    }
};

TEST_F(mover_fixture, factory_words_and_refusals) {
    const struct {
        const char* why;
        const char* description;
        bool made;
        const char* log;
    } cases[] = {
        {"the base does nothing but is a mover", "{type = 'none'}", true, ""},
        {"no type reads as the empty word", "{}", false,
         "* generate mover fatal: unknown type ``''\n"},
        {"words compare exactly", "{type = 'Line'}", false,
         "* generate mover fatal: unknown type ``Line''\n"},
        {"a value that is no table", "5", false, "* generate mover fatal: not a table\n"},
        {"a kind of the table", "{type = 'line'}", true, ""},
    };
    for (const auto& c : cases) {
        std::string log;
        ref<mover> m = make(c.description, &log);
        EXPECT_EQ(bool(m), c.made) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
        if (m) EXPECT_EQ(m->owner, a.get()) << c.why;
    }
}

TEST_F(mover_fixture, the_base_leaves_the_particle_unchanged) {
    ref<mover> m = make("{type = 'none'}");
    particle body;
    body.p = v3(1, 2, 3);
    body.v = v3(4, 5, 6);
    body.face_angle = 1;
    m->apply(&body, 0.5);
    EXPECT_EQ(body.p, v3(1, 2, 3));
    EXPECT_EQ(body.v, v3(4, 5, 6));
    EXPECT_EQ(body.face_angle, 1);
}

TEST_F(mover_fixture, movers_are_counted_back_to_zero) {
    tracer_enable("mover");
    const int before = tracer_count("mover");
    {
        ref<sprite> s = add(a, "walker");
        s->set_mover(make("{type = 'line', x = 3}"));
        EXPECT_EQ(tracer_count("mover"), before + 1);
        s->set_mover(make("{type = 'none'}"));
        EXPECT_EQ(tracer_count("mover"), before + 1);
        s->set_mover(ref<mover>());
        EXPECT_EQ(tracer_count("mover"), before);
        s->set_mover(make("{type = 'line'}"));
        a->del_sprite(s);
        a->update(unused_listener(), 0.1);
    }
    EXPECT_EQ(tracer_count("mover"), before);
}

// A line mover attached to a sprite does not move it until the next step, then every step.
TEST_F(mover_fixture, the_sprite_applies_its_mover_each_step_and_not_when_attached) {
    ref<sprite> s = add(a, "walker", v3(1, 1, 0));
    s->set_mover(make("{type = 'line', x = 5, y = 1, speed = 1, velocity_attenuation_alpha = 1}"));
    EXPECT_EQ(s->body->p, v3(1, 1, 0));
    a->update(unused_listener(), 0.5);
    EXPECT_NEAR(s->body->p[0], 1.5, 1e-12);
    EXPECT_EQ(s->body->prev_p, v3(1, 1, 0));
    a->update(unused_listener(), 0.5);
    EXPECT_NEAR(s->body->p[0], 2, 1e-12);
}

// After a transfer the mover consults the area its sprite is in now, not the one it was
// built for.
TEST_F(mover_fixture, a_transferred_sprite_takes_its_mover_to_the_new_area) {
    ref<area> b = make_area("b");
    ref<sprite> s = add(a, "walker", v3(1, 1, 0));
    s->set_mover(make("{type = 'line', x = 5, y = 1}"));
    a->transfer_sprite(s, b.get(), v3(2, 2, 0));
    b->update(unused_listener(), 0.1);
    EXPECT_EQ(s->mover_ref->owner, b.get());
    testing::internal::CaptureStdout();
    b->close();
    testing::internal::GetCapturedStdout();
}

TEST_F(mover_fixture, line_table) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* why;
        const char* description;
        v3 p, v;
        double face_angle;
        double dt;
        v3 p_after, v_after;
        double face_after;
    } cases[] = {
        {"a target nearer than one step's travel is reached in one step with alpha 1",
         "{type = 'line', x = 1.25, y = 1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi,
         0.5,
         {1.25, 1, 0},
         {0.5, 0, 0},
         0},
        {"a far target is approached at the speed, blended by alpha",
         "{type = 'line', x = 5, y = 1, speed = 2}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1.1, 1, 0},
         {0.2, 0, 0},
         0},
        {"a vertical-only step heads east: atan2(0, 0) is 0",
         "{type = 'line', x = 1, y = 1, z = -1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi / 2,
         0.25,
         {1, 1, -0.25},
         {0, 0, -1},
         0},
        {"no time does nothing", "{type = 'line', x = 5}", {1, 1, 0}, {}, 0, 0, {1, 1, 0}, {}, 0},
        {"endless time does nothing",
         "{type = 'line', x = 5}",
         {1, 1, 0},
         {},
         0,
         std::numeric_limits<double>::infinity(),
         {1, 1, 0},
         {},
         0},
        {"more than 2 below the ground: the velocity blends, the position stays",
         "{type = 'line', x = 5, y = 1, z = 2.5, velocity_attenuation_alpha = 1}",
         {1, 1, 2.5},
         {},
         0,
         0.5,
         {1, 1, 2.5},
         {1, 0, 0},
         0},
        {"direction mode: the direction times the speed",
         "{type = 'line', direction_flag = true, x = 0, y = 1, speed = 3,"
         " velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         pi / 2,
         0.5,
         {1, 2.5, 0},
         {0, 3, 0},
         pi / 2},
        {"turning snaps when nearer than 8 dt",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         1.5,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         pi / 2},
        {"turning otherwise covers the fraction 8 dt of the way",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         0.08 * pi / 2},
        {"a facing that is no number restarts at 0 before turning",
         "{type = 'line', x = 1, y = 5, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         nan,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         0.08 * pi / 2},
        {"disable_turning leaves the facing alone",
         "{type = 'line', x = 1, y = 5, disable_turning = true, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         2,
         0.01,
         {1, 1.01, 0},
         {0, 1, 0},
         2},
        {"a speed of 0 does not advance",
         "{type = 'line', x = 5, y = 1, speed = 0}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
        {"a negative speed does not walk backwards",
         "{type = 'line', x = 5, y = 1, speed = -1, velocity_attenuation_alpha = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
        {"zero distance counts as arrived",
         "{type = 'line', x = 1, y = 1}",
         {1, 1, 0},
         {},
         0,
         0.5,
         {1, 1, 0},
         {},
         0},
    };
    for (const auto& c : cases) {
        ref<mover> m = make(c.description);
        particle body;
        body.p = c.p;
        body.v = c.v;
        body.face_angle = c.face_angle;
        testing::internal::CaptureStdout();
        m->apply(&body, c.dt);
        testing::internal::GetCapturedStdout();
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(body.p[i], c.p_after[i], 1e-12) << c.why << " p" << i;
            EXPECT_NEAR(body.v[i], c.v_after[i], 1e-12) << c.why << " v" << i;
        }
        EXPECT_NEAR(body.face_angle, c.face_after, 1e-12) << c.why;
    }
}

TEST_F(mover_fixture, line_gravity_drives_its_own_vertical_speed) {
    ref<mover> m = make(
        "{type = 'line', direction_flag = true, x = 1, z = -5, vz = -2, gravity = 4,"
        " velocity_attenuation_alpha = 1, disable_altitude = true}");
    particle body;
    m->apply(&body, 0.5);
    // vz = -2 + 4 * 0.5 = 0: the step has no vertical part; v.z keeps the blended -5.
    EXPECT_NEAR(body.p[2], 0, 1e-12);
    EXPECT_NEAR(body.v[2], -5, 1e-12);
    m->apply(&body, 0.5);
    EXPECT_NEAR(body.p[2], 1, 1e-12);  // vz = 2
    EXPECT_EQ(static_cast<mover_line&>(*m).vz, 2);
}

TEST_F(mover_fixture, line_reports_a_speed_that_is_not_positive_once) {
    ref<mover> m = make("{type = 'line', x = 5, speed = 0}");
    particle body;
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) m->apply(&body, 0.1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(log, "! mover line apply warning: speed 0 is not positive, so not advancing\n");
}

}  // namespace
