// The linkage renderable: drive motions, linkage transforms, what is skipped with which
// warning, and that children are never updated with a null body.
#include "renderables/renderable_linkage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/lua_test_state.h"

namespace {

const double pi = std::numbers::pi;
using v3 = vecco<double, 3>;

// Records the bodies its updates get.
class body_recorder : public renderable {
  public:
    std::vector<particle*> bodies;
    void update(particle* body, double) override { bodies.push_back(body); }
};

const kind_entry<renderable> recorder_kinds[] = {
    {"test_recorder", make_kind<renderable, body_recorder>},
};

class linkage : public ::testing::Test {
  protected:
    lua_test_state L;
    std::string printed;
    void SetUp() override { set_test_renderable_kinds(recorder_kinds, kind_count(recorder_kinds)); }
    void TearDown() override { set_test_renderable_kinds(nullptr, 0); }
    renderable_linkage* build(const std::string& description, ref<renderable>& held) {
        L.push(description);
        const int top = lua_gettop(L);
        testing::internal::CaptureStdout();
        held = generate_renderable(L);
        printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(lua_gettop(L), top);
        lua_pop(L, 1);
        return dynamic_cast<renderable_linkage*>(held.get());
    }
    // Where the drive's transform carries a point.
    static v3 carried(const rmatrix& m, v3 p) {
        m.apply(p);
        return p;
    }
};

TEST_F(linkage, DriveMotions) {
    const struct {
        const char* drive;
        double dt;
        int steps;
        v3 point, expected;
    } cases[] = {
        // Spin at pi per second: half a turn about y after one second.
        {"drive_type='spin', rate=math.pi", 0.5, 2, {1, 0, 0}, {-1, 0, 0}},
        // Its phase wraps at 2 pi: a whole turn brings the point back.
        {"drive_type='spin', rate=math.pi", 0.5, 4, {1, 0, 0}, {1, 0, 0}},
        // Updown of range 0.5 once a second: 0.5 down at a quarter second.
        {"drive_type='updown', rate=2*math.pi, range=0.5", 0.25, 1, {0, 0, 0}, {0, 0, 0.5}},
        {"drive_type='frontback', rate=2*math.pi, range=0.5", 0.75, 1, {0, 0, 0}, {-0.5, 0, 0}},
        // Rate 0 stays at the starting phase: tipped by 0.3 radians about y.
        {"drive_type='tip', theta=math.pi/2, range=0.3",
         1,
         3,
         {1, 0, 0},
         {std::cos(0.3), 0, -std::sin(0.3)}},
        // The centre moves the drive after its motion.
        {"center_x=2, center_z=-1", 1, 1, {1, 0, 0}, {3, 0, -1}},
    };
    for (const auto& c : cases) {
        ref<renderable> held;
        renderable_linkage* k =
            build(std::string("{type='linkage', drives={{") + c.drive + "}}}", held);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(printed, "") << c.drive;
        for (int i = 0; i < c.steps; ++i) k->update(nullptr, c.dt);
        const v3 p = carried(k->drives[0].transform, c.point);
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(p[a], c.expected[a], 1e-9) << c.drive;
        EXPECT_LT(std::fabs(k->drives[0].theta), 2 * pi);
    }
}

TEST_F(linkage, LinkageSitsBetweenItsPointsTurnedTowardTheSecond) {
    const struct {
        const char* points;
        v3 middle;
        double phi;
    } cases[] = {
        {"point0_x=0, point1_x=2", {1, 0, 0}, 0},
        // The same x and z: atan2(0, 0) is 0.
        {"point0_y=0, point1_y=2", {0, 1, 0}, 0},
        // b below a (z down): the linkage's +x turns toward +z.
        {"point0_z=0, point1_z=2", {0, 0, 1}, pi / 2},
    };
    for (const auto& c : cases) {
        ref<renderable> held;
        renderable_linkage* k = build(std::string("{type='linkage', drives={{name='a'}, "
                                                  "{name='b'}}, linkages={{drive0='a', "
                                                  "drive1='b', ") +
                                          c.points + "}}}",
                                      held);
        ASSERT_EQ(k->linkages.size(), 1u);
        const rmatrix& m = k->linkages[0].transform;
        const v3 origin = carried(m, {0, 0, 0});
        const v3 along = carried(m, {1, 0, 0}) - origin;
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(origin[a], c.middle[a], 1e-9) << c.points;
        EXPECT_NEAR(std::atan2(along[2], along[0]), c.phi, 1e-9) << c.points;
    }
}

TEST_F(linkage, SkipsWhatItCannotBuildAndKeepsTheNumbers) {
    ref<renderable> held;
    renderable_linkage* k = build(
        "{type='linkage', drives={{name='a', drive_type='wobble'}, 'x', {name='a', "
        "center_x=5, base={type='nonesuch'}}}, linkages={{drive0='a', drive1='nowhere'}, "
        "{drive0='a', drive1='a', base={type='nonesuch'}}, {drive0='a', drive1='a'}, 7}}",
        held);
    EXPECT_EQ(printed,
              "! renderable linkage init warning: unknown drive type wobble for drive 1, "
              "defaulting to fixed\n"
              "! renderable linkage init warning: drive 2 is not a table, skipping\n"
              "* generate renderable fatal: unknown renderable type ``nonesuch''\n"
              "! renderable linkage init warning: couldn't initialize base renderable for "
              "drive 3, ignoring\n"
              "! renderable linkage init warning: couldn't find drive ``nowhere'' for linkage "
              "1, skipping linkage\n"
              "* generate renderable fatal: unknown renderable type ``nonesuch''\n"
              "! renderable linkage init warning: couldn't initialize base renderable for "
              "linkage 2, skipping linkage\n"
              "! renderable linkage init warning: linkage 4 is not a table, skipping\n");
    ASSERT_EQ(k->drives.size(), 2u);  // the drive whose child failed stays
    ASSERT_EQ(k->linkages.size(), 1u);
    EXPECT_EQ(k->find_drive_id("a"), 0);  // two drives of one name: the first
    EXPECT_EQ(k->find_drive_id("b"), -1);
    v3 min(1, 2, 3), max(4, 5, 6);
    k->compute_bounding_box(min, max);
    EXPECT_EQ(min, v3(1, 2, 3));  // left as passed
    EXPECT_EQ(max, v3(4, 5, 6));
}

TEST_F(linkage, ChildrenAreNeverUpdatedWithANullBody) {
    ref<renderable> held;
    renderable_linkage* k = build(
        "{type='linkage', drives={{name='a', base={type='test_recorder'}}}, "
        "linkages={{drive0='a', drive1='a', base={type='test_recorder'}}}}",
        held);
    particle body;
    k->update(nullptr, 0.1);
    k->update(&body, 0.1);
    for (const ref<renderable>& child : {k->drives[0].base, k->linkages[0].base}) {
        const auto& bodies = static_cast<body_recorder*>(child.get())->bodies;
        // The update lua_init makes, the one without a body, and the one with.
        ASSERT_EQ(bodies.size(), 3u);
        EXPECT_EQ(bodies[0], &k->still_body);
        EXPECT_EQ(bodies[1], &k->still_body);
        EXPECT_EQ(bodies[2], &body);
    }
}

}  // namespace
