// The attach and follow kinds: the turned offset, a missing leader, the kept trail distance,
// the trail's spacing, the step speed written as (s, s, s) and the resolution's bounds.
#include "world/mover_attach.h"

#include <cmath>
#include <numbers>

#include "mover_fixture.h"
#include "world/mover_follow.h"

namespace {

using v3 = vecco<double, 3>;
constexpr double pi = std::numbers::pi;

// Compares the three components within 1e-12 each and names the component in any failure message.
void expect_near(const v3& got, const v3& wanted, const char* why) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], wanted[i], 1e-12) << why << " [" << i << "]";
}

class mover_attach_follow : public mover_fixture {};

TEST_F(mover_attach_follow, attach_table) {
    const ref<sprite> leader = add("leader", v3(2, 3, -1));
    leader->body->face_angle = pi / 2;
    leader->body->v = v3(0.5, 0, 0);
    // Worked: offset_x = 1 turned by pi / 2 is (0, 1, 0), so the sprite lands at (2, 4, -1);
    // angle_delta adds another pi / 2, the turn becomes pi, the offset (-1, 0, 0) and the point
    // (1, 3, -1). offset_z is not turned, so -2 just lowers the leader's point.
    const struct {
        const char* why;
        const char* description;
        v3 p;
        double face;
        v3 sway_f;
    } cases[] = {
        {"the offset turns with the leader's facing",
         "{type = 'attach', attach_sprite = 'leader', offset_x = 1}", v3(2, 4, -1), pi / 2, v3()},
        {"angle_delta turns the offset and the facing further",
         "{type = 'attach', attach_sprite = 'leader', offset_x = 1, angle_delta = math.pi / 2}",
         v3(1, 3, -1), pi, v3()},
        {"disable_facing leaves the facing alone",
         "{type = 'attach', attach_sprite = 'leader', offset_z = -2, disable_facing = true}",
         v3(2, 3, -3), 0.25, v3()},
        {"the leader's velocity, not its sway force, becomes the sway force",
         "{type = 'attach', attach_sprite = 'leader', attach_sway_flag = true}", v3(2, 3, -1),
         pi / 2, v3(0.5, 0, 0)},
        {"a missing leader leaves the sprite alone", "{type = 'attach', attach_sprite = 'gone'}",
         v3(7, 7, 7), 0.25, v3()},
    };
    for (const auto& c : cases) {
        particle body;
        // Each case starts from a fresh body at (7, 7, 7) facing 0.25, so a missing leader shows
        // as both left unchanged.
        body.p = v3(7, 7, 7);
        body.face_angle = 0.25;
        // At dt = 0, as when it is set: attach acts at once.
        make(c.description)->apply(&body, 0);
        expect_near(body.p, c.p, c.why);
        EXPECT_NEAR(body.face_angle, c.face, 1e-12) << c.why;
        expect_near(body.sway_f, c.sway_f, c.why);
        // Every case with a leader takes its velocity (0.5, 0, 0); the missing-leader case, the
        // only one left at (7, 7, 7), keeps a zero velocity.
        expect_near(body.v, c.p == v3(7, 7, 7) ? v3() : v3(0.5, 0, 0), c.why);
    }
}

TEST_F(mover_attach_follow, follow_keeps_its_first_distance_along_a_straight_walk) {
    const ref<sprite> leader = add("leader", v3(3, 0, 0));
    // The body starts at the origin, 3 from the leader, and that first distance is what follow
    // keeps.
    const ref<mover> follow = make("{type = 'follow', follow_sprite = 'leader'}");
    particle body;
    for (int step = 0; step < 60; ++step) {
        follow->apply(&body, 0.1);
        EXPECT_NEAR((leader->body->p - body.p).length(), 3, 1e-9) << "step " << step;
        EXPECT_NEAR(body.face_angle, 0, 1e-12);
        // The leader walks 0.13 along x per step, so the follower trails it in a straight line and
        // keeps facing 0, the +x direction.
        leader->body->p[0] += 0.13;
    }
}

TEST_F(mover_attach_follow, follow_waits_for_distance_and_records_past_the_spacing) {
    const ref<sprite> leader = add("leader", v3(1, 1, 0));
    mover_follow* follow = make_as<mover_follow>("{type = 'follow', follow_sprite = 'leader'}");
    particle body;
    body.p = v3(1, 1, 0);
    // On the leader's own point: no trail yet, nothing moves; the next step tries again.
    follow->apply(&body, 0.1);
    EXPECT_TRUE(follow->trail.empty());
    EXPECT_EQ(body.p, v3(1, 1, 0));
    leader->body->p = v3(6, 1, 0);
    follow->apply(&body, 0.1);
    // Five away now: the trail gets six points, one more than the default resolution of 5.
    ASSERT_EQ(follow->trail.size(), 6u);
    EXPECT_DOUBLE_EQ(follow->spacing, 1.0);  // a fifth of the distance 5
    const int head = follow->head;
    // Within the spacing of the newest point: nothing recorded.
    leader->body->p = v3(6.9, 1, 0);
    // 6.9 is 0.9 from the newest point (6, 1, 0), less than the spacing of 1, so head stays put.
    follow->apply(&body, 0.1);
    EXPECT_EQ(follow->head, head);
    // Past it: one new point.
    leader->body->p = v3(7.1, 1, 0);
    // 7.1 is 1.1 away, past the spacing, so head moves to a slot holding the leader's point.
    follow->apply(&body, 0.1);
    EXPECT_NE(follow->head, head);
    EXPECT_EQ(follow->trail[follow->head], v3(7.1, 1, 0));
}

TEST_F(mover_attach_follow, follow_writes_its_step_speed_into_all_three_components) {
    const ref<sprite> leader = add("leader", v3(3, 0, 0));
    const ref<mover> follow = make("{type = 'follow', follow_sprite = 'leader'}");
    particle body;
    follow->apply(&body, 0.1);
    leader->body->p[0] += 0.3;
    follow->apply(&body, 0.1);
    // The follower moved 0.3 in 0.1 s, and that speed of 3 is written into x, y and z alike rather
    // than as a direction.
    expect_near(body.v, v3(3, 3, 3), "0.3 tiles in 0.1 s");
    // No time: nothing at all.
    leader->body->p[0] += 1;
    follow->apply(&body, 0);
    // The previous step left the body at 0.3, keeping distance 3 from the leader at 3.3; dt = 0
    // leaves it there although the leader jumped 1.
    EXPECT_NEAR(body.p[0], 0.3, 1e-12);
}

TEST_F(mover_attach_follow, follow_resolution_is_kept_within_1_to_1024) {
    const struct {
        const char* why;
        const char* resolution;
        int kept;
        const char* log;
    } cases[] = {
        {"the default", "nil", 5, ""},
        {"truncated toward zero", "5.9", 5, ""},
        {"the largest", "1024", 1024, ""},
        {"0 would leave no ring", "0", 1,
         "! mover follow lua init warning: resolution 0 outside 1 to 1024, using 1\n"},
        {"negative", "-3", 1,
         "! mover follow lua init warning: resolution -3 outside 1 to 1024, using 1\n"},
        {"a huge ring", "1e9", 1024,
         "! mover follow lua init warning: resolution 1e+09 outside 1 to 1024, using 1024\n"},
        // Not finite: refused where it is read, so the default stays.
        {"NaN", "0/0", 5,
         "! mover follow lua init warning: ``resolution'' is not a finite number, keeping 5\n"},
        {"infinite", "1/0", 5,
         "! mover follow lua init warning: ``resolution'' is not a finite number, keeping 5\n"},
    };
    for (const auto& c : cases) {
        std::string log;
        // Each resolution is pasted into the description as Lua text, so 0/0 and 1/0 reach the
        // reader as NaN and infinity; any warning goes into log.
        mover_follow* follow = make_as<mover_follow>(
            std::string("{type = 'follow', resolution = ") + c.resolution + "}", &log);
        EXPECT_EQ(follow->resolution, c.kept) << c.why;
        EXPECT_EQ(log, c.log) << c.why;
    }
}

}  // namespace
