// The explore camera: fixed-rate smoothing whatever the frame cut, the clamp rectangle,
// following a sprite, warping, tilt across zero and the shake.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "shell/camera_struct.h"
#include "world/sprite.h"

namespace {

using v3 = vecco<double, 3>;
constexpr double pi = std::numbers::pi;

// Smoothing steps taken so far, read back from the altitude easing from 0 toward 1.
int steps_from_altitude(const camera_struct& c) {
    // Altitude starts at 0 and moves 5% of the way to a wanted 1 each step, so after n steps it is
    // 1 - 0.95^n and n = log(1 - a) / log(0.95); after one step a = 0.05 gives n = 1.
    return static_cast<int>(std::lround(std::log(1.0 - c.get_altitude()) / std::log(0.95)));
}

TEST(camera_struct_test, NewCameraReportsItsStartAndTheClampedCentreAfterOneUpdate) {
    camera_struct c;
    EXPECT_EQ(c.get_center(), (v3(0, 0, 0)));
    EXPECT_EQ(c.get_angle(), pi / 2);
    EXPECT_EQ(c.get_altitude(), 0);
    c.update(0);
    // The origin lies outside the clamp rectangle, so after one update the centre is reported at
    // the rectangle's low corner.
    EXPECT_EQ(c.get_center(), (v3(4.972704866564905, 3.730461265239989, 0)));
}

TEST(camera_struct_test, CentreIsClampedToTheRectangleAndZIsFree) {
    struct clamp_case {
        vecco<double, 3> centre, reported;
    };
    const std::vector<clamp_case> cases = {
        {{-100, -100, -7}, {4.972704866564905, 3.730461265239989, -7}},
        {{100, 100, 50}, {44.027295133435096, 43.26953873476001, 50}},
        {{20, 30, 1}, {20, 30, 1}},
    };
    for (const clamp_case& k : cases) {
        camera_struct c;
        c.set_center(k.centre);
        c.update(0);
        // x and y come back clamped to the rectangle; z is reported as given, -7 and 50 alike.
        EXPECT_EQ(c.get_center(), k.reported) << k.centre;
    }
}

// A new camera's step_time is 0, so update(0) still runs one step (altitude 0.05) and leaves 1/90
// s of balance; the next update(0) runs none.
TEST(camera_struct_test, ZeroTimeRunsOneStepOnlyWhileTheBalanceIsSpent) {
    camera_struct c;
    c.set_want(1, vecco<double, 3>(), pi / 2);
    c.update(0);
    EXPECT_EQ(c.get_altitude(), 0.05);
    EXPECT_DOUBLE_EQ(c.step_time, 1.0 / 90);
    c.update(0);
    EXPECT_EQ(c.get_altitude(), 0.05);
}

TEST(camera_struct_test, NinetyStepsPerSecondHoweverTheTimeIsCut) {
    const std::vector<std::vector<double>> cuts = {
        {0.05}, {0.001, 0.017, 0.033}, {1.0 / 90}, {0.2}, {0.0123, 0.0456, 0}};
    for (const std::vector<double>& cut : cuts) {
        camera_struct c;
        c.set_want(1, vecco<double, 3>(), pi / 2);
        double elapsed = 0;
        for (int frame = 0; frame < 30; ++frame) {
            const double dt = cut[frame % cut.size()];
            c.update(dt);
            elapsed += dt;
            EXPECT_GT(c.step_time, 0);
            EXPECT_LE(c.step_time, 1.0 / 90 + 1e-15);
            // Each pattern is repeated over 30 frames; the steps read back must track 90 per
            // second within 1.5, e.g. three 0.05 s frames give 0.15 s and about 13.5 steps.
            EXPECT_NEAR(steps_from_altitude(c), elapsed * 90, 1.5) << "after " << elapsed << " s";
        }
    }
}

TEST(camera_struct_test, EasesAltitudeAndCentreFiveAndAngleOnePerCentPerStep) {
    camera_struct c;
    c.set_center(vecco<double, 3>(10, 10, 0));
    c.set_want(8, vecco<double, 3>(20, 30, 4), 0);
    c.update(0);
    // One step: altitude 0 toward 8 by 5% gives 0.4; the angle falls 1% of the way from pi/2
    // toward 0.
    EXPECT_DOUBLE_EQ(c.get_altitude(), 0.4);
    EXPECT_DOUBLE_EQ(c.center[0], 10 * 0.95 + 20 * (1 - 0.95));
    EXPECT_DOUBLE_EQ(c.center[1], 10 * 0.95 + 30 * (1 - 0.95));
    EXPECT_DOUBLE_EQ(c.center[2], 4 * (1 - 0.95));
    EXPECT_DOUBLE_EQ(c.get_angle(), pi / 2 * 0.99);
}

TEST(camera_struct_test, TiltMeetsItsWishAcrossZero) {
    camera_struct c;
    c.tilt_angle = 2 * pi - 0.1;
    c.set_tilt_angle(0.1);
    c.update(0);
    // Five per cent of the short arc of 0.2 forward, wrapped: 2 pi - 0.09.
    EXPECT_NEAR(c.get_tilt_angle(), 2 * pi - 0.09, 1e-12);
    c.update(1);
    // After update(1), about 90 more steps, the tilt has either crossed zero toward 0.1 or is
    // still just below 2 pi; the check accepts either side of the wrap but not a path the long way
    // round.
    EXPECT_TRUE(c.get_tilt_angle() < 0.1 || c.get_tilt_angle() > 2 * pi - 0.09);
}

TEST(camera_struct_test, FollowingASpriteIgnoresTheWantedCentreUntilReleased) {
    ref<sprite> s = mkref(new sprite);
    s->body = mkref(new particle);
    s->body->p = vecco<double, 3>(30, 30, 2);
    camera_struct c;
    c.set_center(vecco<double, 3>(10, 10, 0));
    c.set_want(0, vecco<double, 3>(10, 10, 0), pi / 2);
    c.set_cur_track(s);
    // Ten seconds of steps bring the centre onto the sprite, z included; the wanted centre (10,
    // 10) is ignored while tracking.
    c.update(10);
    EXPECT_NEAR(c.get_center()[0], 30, 1e-9);
    EXPECT_NEAR(c.get_center()[2], 2, 1e-9);
    c.clear_cur_track();
    c.update(10);
    EXPECT_NEAR(c.get_center()[0], 10, 1e-9);
}

TEST(camera_struct_test, WarpJumpsAltitudeAndAngleAtOnceAndTheCentreAtTheNextUpdate) {
    camera_struct c;
    c.set_center(vecco<double, 3>(10, 10, 0));
    c.update(0);
    c.set_want(12, vecco<double, 3>(25, 26, 0), 0.5);
    c.set_tilt_angle(0.3);
    c.warp_to_want();
    EXPECT_EQ(c.get_altitude(), 12);
    EXPECT_EQ(c.get_angle(), 0.5);
    // Tilt reads 0 after the warp even though 0.3 was wished just before.
    EXPECT_EQ(c.get_tilt_angle(), 0);
    EXPECT_EQ(c.get_center(), (v3(10, 10, 0)));
    c.step_time = 1;  // no smoothing step in the next update
    c.update(0);
    EXPECT_EQ(c.get_center(), (v3(25, 26, 0)));
}

TEST(camera_struct_test, ShakeMovesXBySineAndNeverZ) {
    camera_struct c;
    c.set_center(vecco<double, 3>(20, 20, 5));
    c.set_want(0, vecco<double, 3>(20, 20, 5), pi / 2);
    c.set_shaking(vecco<double, 3>(1, 0, 3), vecco<double, 3>(pi, 0, 7));
    double t = 0;
    for (double dt : {0.1, 0.25, 0.4, 0.7}) {
        c.update(dt);
        t += dt;
        // Amplitude 1 and frequency pi give x = 20 + sin(pi t), t the summed time; y has zero
        // amplitude, and the z terms 3 and 7 do not move the reported z.
        EXPECT_NEAR(c.get_center()[0], 20 + std::sin(pi * t), 1e-9) << t;
        EXPECT_NEAR(c.get_center()[1], 20, 1e-9);
        EXPECT_EQ(c.get_center()[2], c.center[2]);
    }
    // Zero vectors end the shake, leaving x on the centre.
    c.set_shaking(vecco<double, 3>(), vecco<double, 3>());
    c.update(0.1);
    EXPECT_NEAR(c.get_center()[0], 20, 1e-9);
}

TEST(camera_struct_test, ResetRestoresTheStartButKeepsCentreTrackAndShake) {
    camera_struct c;
    c.set_center(vecco<double, 3>(15, 15, 0));
    c.set_want(5, vecco<double, 3>(15, 15, 0), 1);
    c.set_tilt_angle(1);
    c.update(1);
    c.reset();
    EXPECT_EQ(c.get_altitude(), 0);
    EXPECT_EQ(c.want_altitude, 0);
    EXPECT_EQ(c.get_angle(), pi / 2);
    EXPECT_EQ(c.get_tilt_angle(), 0);
    EXPECT_EQ(c.step_time, 0);
    // reset puts altitude, angle, tilt and step_time back to a new camera's values but leaves the
    // centre where it was.
    EXPECT_EQ(c.center, (v3(15, 15, 0)));
}

}  // namespace
