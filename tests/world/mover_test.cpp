// Movers: the factory's words and refusals, the sprite's calls (attach with no time, every
// step, the area it is in now) and the tracer's count of live movers.
#include "world/mover.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "mover_fixture.h"
#include "util/tracer.h"
#include "world/area.h"
#include "world/mover_factory.h"
#include "world_test_support.h"

namespace {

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
        if (m) {
            EXPECT_EQ(m->owner, a.get()) << c.why;
        }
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
        ref<sprite> s = add("walker");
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
    ref<sprite> s = add("walker", v3(1, 1, 0));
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
    ref<sprite> s = add("walker", v3(1, 1, 0));
    s->set_mover(make("{type = 'line', x = 5, y = 1}"));
    a->transfer_sprite(s, b.get(), v3(2, 2, 0));
    b->update(unused_listener(), 0.1);
    EXPECT_EQ(s->mover_ref->owner, b.get());
    testing::internal::CaptureStdout();
    b->close();
    testing::internal::GetCapturedStdout();
}

// Kinds that act without looking at time take effect the moment they are attached.
TEST_F(mover_fixture, attaching_applies_with_no_time) {
    ref<sprite> s = add("walker", v3(1, 1, 0));
    s->set_mover(make("{type = 'warp', x = 4.5, y = 2.5, z = -3, ignore_terrain = true}"));
    EXPECT_EQ(s->body->p, v3(4.5, 2.5, -3));
    s->set_mover(make("{type = 'face', direction = 's', warp_flag = true}"));
    EXPECT_DOUBLE_EQ(s->body->face_angle, std::numbers::pi / 2);
    s->set_mover(make("{type = 'path', x = 6.5, y = 6.5, speed = 2}"));
    EXPECT_EQ(s->body->p, v3(4.5, 2.5, -3));  // no search yet
    s->set_mover(ref<mover>());
    EXPECT_FALSE(s->mover_ref);
}

// Endless or enormous steps (a stalled clock, a script's mistake) end at once and leave
// no position that is not a number.
TEST_F(mover_fixture, every_kind_survives_endless_and_huge_steps) {
    const char* descriptions[] = {
        "{type = 'line', x = 5, y = 5}",
        "{type = 'line', direction_flag = true, x = 1, gravity = 9.8}",
        "{type = 'collide'}",
        "{type = 'warp', x = 3, y = 3}",
        "{type = 'path', x = 5.5, y = 5.5, speed = 2}",
        "{type = 'face', sprite = 'other'}",
        "{type = 'drag', drag_alpha = 0.5, slow_rate = 1}",
        "{type = 'spin', spin_rate = 3}",
        "{type = 'union', movers = {{type = 'line', x = 5}, {type = 'collide'}}}",
        "{type = 'arc', x = 5, y = 5}",
        "{type = 'attach', attach_sprite = 'other', offset_x = 1}",
        "{type = 'orbit', center_sprite = 'other'}",
        "{type = 'follow', follow_sprite = 'other'}",
        "{type = 'hover', layers = {{rate = 1, range = 1}}}",
        "{type = 'jump'}",
    };
    add("other", v3(4, 4, 0));
    for (const char* description : descriptions) {
        for (double dt : {std::numeric_limits<double>::infinity(), 1e9}) {
            ref<mover> m = make(description);
            particle body;
            body.p = body.prev_p = v3(2.5, 2.5, 0);
            body.v = v3(1, 0, 0);
            apply_logged(*m, body, dt);
            apply_logged(*m, body, dt);
            EXPECT_TRUE(std::isfinite(body.face_angle)) << description << " dt " << dt;
            for (int i = 0; i < 3; ++i)
                EXPECT_TRUE(std::isfinite(body.p[i])) << description << " dt " << dt;
        }
    }
}

// Every kind given a key that is not finite (NaN, an infinity, a number beyond a double)
// refuses it with its own line and keeps the default, and its sprite keeps a finite body.
// Each row's description has one %s where the bad value goes.
TEST_F(mover_fixture, keys_that_are_not_finite_are_refused_and_the_body_stays_finite) {
    const struct {
        const char* description;
        const char* line;  // the refusal, with the value kept
    } cases[] = {
        {"{type = 'line', x = %s, y = 3}",
         "mover line lua init warning: ``x'' is not a finite "
         "number, keeping 0"},
        {"{type = 'union', movers = {{type = 'warp', x = %s, ignore_terrain = true},"
         " {type = 'collide'}}}",
         "mover warp lua init warning: ``x'' is not a finite number, keeping 0"},
        {"{type = 'union', movers = {{type = 'line', x = 6, speed = %s}}}",
         "mover line lua init warning: ``speed'' is not a finite number, keeping 1"},
        {"{type = 'warp', y = %s, face_flag = true}",
         "mover warp lua init warning: ``y'' is not a finite number, keeping 0"},
        {"{type = 'path', x = 5.5, y = %s, speed = 2}",
         "mover path lua init warning: ``y'' is not a finite number, keeping 0"},
        {"{type = 'face', angle = %s}",
         "mover face lua init warning: ``angle'' is not a finite number, keeping 0"},
        {"{type = 'drag', drag_alpha = %s}",
         "mover drag lua init warning: ``drag_alpha'' is not a finite number, keeping 1"},
        {"{type = 'arc', x = 5, height = %s}",
         "mover arc lua init warning: ``height'' is not a finite number, keeping 3"},
        {"{type = 'attach', attach_sprite = 'other', offset_x = %s}",
         "mover attach lua init warning: ``offset_x'' is not a finite number, keeping 0"},
        {"{type = 'orbit', center_sprite = 'other', theta_rate = %s}",
         "mover orbit lua init warning: ``theta_rate'' is not a finite number, keeping 1.5708"},
        {"{type = 'follow', follow_sprite = 'other', offset_y = %s}",
         "mover follow lua init warning: ``offset_y'' is not a finite number, keeping 0"},
        {"{type = 'hover', layers = {{rate = 1, range = %s}}}",
         "mover hover lua init warning: ``range'' is not a finite number, keeping 0"},
        {"{type = 'jump', gravity = %s}",
         "mover jump lua init warning: ``gravity'' is not a finite number, keeping 150"},
        {"{type = 'spin', spin_rate = %s}",
         "mover spin lua init warning: ``spin_rate'' is not a finite number, keeping 0"},
    };
    ref<sprite> other = add("other", v3(4, 4, 0));
    for (const auto& c : cases) {
        for (const char* value : {"0/0", "1/0", "-1/0", "1e309"}) {
            std::string description = c.description;
            description.replace(description.find("%s"), 2, value);
            std::string log;
            ref<mover> m = make(description, &log);
            ASSERT_TRUE(m) << description;
            EXPECT_EQ(log, std::string("! ") + c.line + "\n") << description;
            ref<sprite> s = add("walker", v3(2.5, 2.5, 0));
            s->set_mover(m);
            for (int i = 0; i < 3; ++i) a->update(unused_listener(), 0.1);
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(std::isfinite(s->body->p[i])) << description;
                EXPECT_TRUE(std::isfinite(s->body->v[i])) << description;
            }
            EXPECT_TRUE(std::isfinite(s->body->face_angle)) << description;
            testing::internal::CaptureStdout();
            a->del_sprite(s);
            a->update(unused_listener(), 0);
            testing::internal::GetCapturedStdout();
        }
    }
}

// A step that overflows from finite keys is undone as a whole: the sprite stays where the
// step found it rather than being lost at NaN.
TEST_F(mover_fixture, a_step_that_overflows_leaves_the_body_as_it_was) {
    ref<sprite> s = add("walker", v3(2.5, 2.5, 0));
    s->body->v = v3(0.5, 0, 0);
    // The step makes the velocity 5e307, whose length overflows when squared: the drag's
    // rescaling by that length gives NaN.
    s->set_mover(make("{type = 'drag', drag_alpha = 1e308}"));
    a->update(unused_listener(), 0.01);
    EXPECT_EQ(s->body->p, v3(2.5, 2.5, 0));
    EXPECT_EQ(s->body->v, v3(0.5, 0, 0));
    EXPECT_TRUE(std::isfinite(s->body->face_angle));
}

TEST_F(mover_fixture, the_table_lists_the_kinds_in_the_order_they_are_tested) {
    const std::vector<std::string> expected{"none",  "line",   "collide", "union", "warp",
                                            "path",  "face",   "drag",    "arc",   "attach",
                                            "orbit", "follow", "hover",   "jump",  "spin"};
    EXPECT_EQ(mover_type_words(), expected);
}

}  // namespace
