// The path kind: the search on the first step with time, the pace of points per second,
// resting on the last point, the warp when there is no path, and speeds that cannot move.
#include "world/mover_path.h"

#include <gtest/gtest.h>

#include <vector>

#include "mover_fixture.h"

namespace {

using v3 = vecco<double, 3>;

// Blends of a point with itself may round in the last place.
void expect_near(const v3& got, const v3& expected, const char* why = "") {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-12) << why << " " << i;
}

class path_walk : public mover_fixture {
  protected:
    ref<mover> m;
    particle body;

    mover_path& path() { return static_cast<mover_path&>(*m); }
    // One sprite step: the mover, then the previous position as the sprite keeps it.
    std::string step(double dt) {
        const v3 before = body.p;
        const std::string log = apply_logged(*m, body, dt);
        body.prev_p = before;
        return log;
    }
    void start(const std::string& description, v3 from) {
        m = make(description);
        body.p = body.prev_p = from;
    }
};

TEST_F(path_walk, two_points_a_second_at_twenty_steps_a_second_is_a_point_every_ten_steps) {
    start("{type = 'path', x = 5.5, y = 1.5, speed = 2}", v3(1.5, 1.5, 0));
    std::vector<int> arrivals;
    int index = 0;
    for (int i = 1; i <= 45; ++i) {
        step(0.05);
        if (path().index != index) arrivals.push_back(i);
        index = path().index;
    }
    EXPECT_EQ(arrivals, (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(path().path.size(), 5u);
    expect_near(body.p, v3(5.5, 1.5, 0), "resting on the last point");
    for (int i = 0; i < 20; ++i) step(0.3);
    expect_near(body.p, v3(5.5, 1.5, 0), "still resting");
}

TEST_F(path_walk, the_first_step_lies_on_the_way_from_the_first_centre_to_the_second) {
    start("{type = 'path', x = 5.5, y = 1.5, speed = 2}", v3(1.2, 1.5, 0));
    step(0.05);
    EXPECT_NEAR(body.p[0], 1.6, 1e-12);
    EXPECT_NEAR(body.p[1], 1.5, 1e-12);
    EXPECT_NEAR(body.face_angle, 0, 1e-12) << "turned toward the travel";
    step(0.7);  // a long step advances one point only
    EXPECT_EQ(path().index, 1);
}

TEST_F(path_walk, a_one_point_path_sets_the_sprite_on_its_tile_centre) {
    start("{type = 'path', x = 3.9, y = 3.1, speed = 1}", v3(3.2, 3.8, 0));
    step(0.1);
    expect_near(body.p, v3(3.5, 3.5, 0));
    step(5);
    expect_near(body.p, v3(3.5, 3.5, 0));
}

// The last column of an area is never entered, so a goal there has no path.
TEST_F(path_walk, without_a_path_the_sprite_is_warped_once) {
    start("{type = 'path', x = 7.5, y = 3.5, z = -1, speed = 2}", v3(1.5, 1.5, 0));
    EXPECT_EQ(step(0.1),
              "! mover path build path warning: path is 0\n"
              "- mover path apply warning: no path, so warping to destination position\n");
    EXPECT_EQ(body.p, v3(7.5, 3.5, -1));
    body.p = v3(2, 2, 0);
    EXPECT_EQ(step(0.1), "");
    EXPECT_EQ(body.p, v3(2, 2, 0));
}

TEST_F(path_walk, a_speed_that_is_not_positive_does_not_move_and_says_so_once) {
    for (const char* description :
         {"{type = 'path', x = 5.5, y = 1.5}", "{type = 'path', x = 5.5, y = 1.5, speed = -2}"}) {
        start(description, v3(1.5, 1.5, 0));
        std::string log;
        for (int i = 0; i < 3; ++i) log += step(0.1);
        EXPECT_EQ(body.p, v3(1.5, 1.5, 0)) << description;
        EXPECT_NE(log.find("! mover path apply warning: speed"), std::string::npos) << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }
}

}  // namespace
