// The union kind: children built in list order with bad elements left out, lists that are not
// lists, a union inside itself refused, shared lists bounded, children applied in order, the
// area they act in after a transfer, and the tracer's count back to zero.
#include "world/mover_union.h"

#include "mover_fixture.h"
#include "util/tracer.h"
#include "world/mover_attach.h"
#include "world/mover_hover.h"
#include "world/mover_jump.h"
#include "world_test_support.h"

namespace {

using v3 = vecco<double, 3>;

class mover_unions : public mover_fixture {};

TEST_F(mover_unions, children_are_built_in_order_and_bad_ones_left_out) {
    const struct {
        const char* why;
        const char* description;
        std::size_t children;
        const char* log;
    } cases[] = {
        {"no list: no children", "{type = 'union'}", 0, ""},
        {"an element that is no table is reported with its index",
         "{type = 'union', movers = {{type = 'hover'}, 5, {type = 'jump'}}}", 2,
         "* generate mover fatal: not a table\n"
         "! mover union lua init warning: couldn't initialize mover 2, skipping\n"},
        {"an unknown kind likewise",
         "{type = 'union', movers = {{type = 'Jump'}, {type = 'jump'}}}", 1,
         "* generate mover fatal: unknown type ``Jump''\n"
         "! mover union lua init warning: couldn't initialize mover 1, skipping\n"},
        {"movers that is not a table is an empty list", "{type = 'union', movers = 'line'}", 0,
         "! mover union lua init warning: movers is not a table, no movers\n"},
    };
    for (const auto& c : cases) {
        std::string log;
        mover_union* u = make_as<mover_union>(c.description, &log);
        EXPECT_EQ(u->movers.size(), c.children) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
    }
    mover_union* u =
        make_as<mover_union>("{type = 'union', movers = {{type = 'hover'}, 5, {type = 'jump'}}}");
    EXPECT_NE(dynamic_cast<mover_hover*>(u->movers[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<mover_jump*>(u->movers[1].get()), nullptr);
}

// A union met again inside itself is refused at once, however often the list names it:
// {t, t} once doubled its work at every level down to the depth limit and never returned.
TEST_F(mover_unions, a_union_inside_itself_is_refused_as_containing_itself) {
    const struct {
        const char* why;
        const char* script;
        std::size_t children;
        const char* log;
    } cases[] = {
        {"itself twice", "looped = {type = 'union'} looped.movers = {looped, looped}", 0,
         "* generate mover fatal: description contains itself, skipping\n"
         "! mover union lua init warning: couldn't initialize mover 1, skipping\n"
         "* generate mover fatal: description contains itself, skipping\n"
         "! mover union lua init warning: couldn't initialize mover 2, skipping\n"},
        {"itself beside a kind that is kept",
         "looped = {type = 'union'} looped.movers = {looped, {type = 'hover'}}", 1,
         "* generate mover fatal: description contains itself, skipping\n"
         "! mover union lua init warning: couldn't initialize mover 1, skipping\n"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(L.run(c.script));
        std::string log;
        mover_union* u = make_as<mover_union>("looped", &log);
        EXPECT_EQ(u->movers.size(), c.children) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
    }
}

// Unions that share their lists without any cycle still build at most the bound of tables
// of one description, so thirty levels of {t, t} end quickly.
TEST_F(mover_unions, shared_lists_are_bounded_in_all) {
    ASSERT_TRUE(
        L.run("shared = {type = 'hover'}"
              " for i = 1, 30 do shared = {type = 'union', movers = {shared, shared}} end"));
    std::string log;
    ASSERT_TRUE(make("shared", &log));
    EXPECT_NE(log.find("* generate mover fatal: description holds more than 10000 tables, "
                       "skipping the rest\n"),
              std::string::npos);
}

TEST_F(mover_unions, children_act_in_order_on_one_particle) {
    add("leader", v3(2, 2, -1));
    const struct {
        const char* why;
        const char* description;
        double z;
    } cases[] = {
        {"the hover sets the height after the attach",
         "{type = 'union', movers = {{type = 'attach', attach_sprite = 'leader'},"
         " {type = 'hover', base_altitude = -4}}}",
         -4},
        {"the attach sets it after the hover",
         "{type = 'union', movers = {{type = 'hover', base_altitude = -4},"
         " {type = 'attach', attach_sprite = 'leader'}}}",
         -1},
    };
    for (const auto& c : cases) {
        particle body;
        make(c.description)->apply(&body, 0.1);
        EXPECT_EQ(body.p, v3(2, 2, c.z)) << c.why;
    }
}

TEST_F(mover_unions, children_follow_the_sprite_into_its_new_area) {
    const ref<area> b = make_area("b");
    add("leader", v3(1, 1, 0));
    b->add_sprite(generate_sprite(b.get(), "leader", v3(5, 5, 0)));
    const ref<sprite> rider = add("rider");
    rider->set_mover(make(
        "{type = 'union', movers = {{type = 'attach', attach_sprite = 'leader', offset_x = 1}}}"));
    EXPECT_EQ(rider->body->p, v3(2, 1, 0));
    a->transfer_sprite(rider, b.get(), v3());
    b->update(unused_listener(), 0.1);
    EXPECT_EQ(rider->body->p, v3(6, 5, 0));
    testing::internal::CaptureStdout();
    b->close();
    testing::internal::GetCapturedStdout();
}

TEST_F(mover_unions, movers_are_counted_back_to_zero) {
    tracer_enable("mover");
    const int before = tracer_count("mover");
    {
        const ref<mover> made = make(
            "{type = 'union', movers = {{type = 'orbit'}, {type = 'union', movers ="
            " {{type = 'follow'}, {type = 'arc'}}}}}");
        EXPECT_EQ(tracer_count("mover"), before + 5);
    }
    EXPECT_EQ(tracer_count("mover"), before);
}

}  // namespace
