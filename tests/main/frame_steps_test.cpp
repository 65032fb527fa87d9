// The frame loop's split of a frame's time into play-mode updates.
#include "shell/frame_loop.h"
#include "util/rngen.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// One table row: a frame's time and the two flags in, the expected update count and step length
// out.
struct steps_case {
    double dt;
    bool goslow, framepause;
    int count;
    double step;
};

}  // namespace

TEST(FrameSteps, FrameTimeBecomesAtMostThreeStepsShorterThanAFiftieth) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // For example, 0.1 seconds gives 0.075 of game time, too long for one step under 0.05, so two
    // steps of 0.0375; at 0.25 and at 0.5 the count stops at three. Negative, NaN and infinite
    // times give no step at all.
    const steps_case cases[] = {
        {0.02, false, false, 1, 0.015},
        {0.1, false, false, 2, 0.0375},
        {0.25, false, false, 3, 0.046875},
        {0.5, false, false, 3, 0.375 / 8},
        {0.25, true, false, 1, 0.1875},
        {0.25, false, true, 1, 0.0},
        {7.0, true, true, 1, 0.0},
        {0.0, false, false, 1, 0.0},
        {-0.5, false, false, 0, 0.0},
        {-0.01, true, false, 0, 0.0},
        {nan, false, false, 0, 0.0},
        {std::numeric_limits<double>::infinity(), false, false, 0, 0.0},
    };
    for (const steps_case& c : cases) {
        const frame_steps got = compute_frame_steps(c.dt, c.goslow, c.framepause);
        EXPECT_EQ(got.count, c.count) << "dt " << c.dt << " goslow " << c.goslow;
        EXPECT_DOUBLE_EQ(got.step, c.step) << "dt " << c.dt << " goslow " << c.goslow;
    }
}

// Below 0.2 seconds, three steps of under 0.05 still cover three quarters of the frame, so the
// sweep checks both rules at once.
TEST(FrameSteps, EveryStepIsShorterThanAFiftiethUpToThreeSteps) {
    for (double dt = 0.001; dt < 0.2; dt += 0.0007) {
        const frame_steps got = compute_frame_steps(dt, false, false);
        EXPECT_LT(got.step, 0.05) << dt;
        EXPECT_NEAR(got.step * got.count, dt * 0.75, 1e-12) << dt;
    }
}

// Seed 5 fixes the draws. A tick of 6.9 seconds falls short of seven, and 0.2 more passes it. Each
// later wait stays within 5.25 to 8.75 seconds, and the loop ticks just past it.
TEST(ScreenshotTimer, FirstShotAfterSevenSecondsThenBetweenFiveAndNine) {
    rngen generator;
    generator.seed(5);
    screenshot_timer timer;
    EXPECT_FALSE(timer.tick(6.9, generator));
    EXPECT_TRUE(timer.tick(0.2, generator));
    for (int i = 0; i < 50; ++i) {
        EXPECT_GE(timer.seconds, 5.25);
        EXPECT_LE(timer.seconds, 8.75);
        timer.tick(timer.seconds + 0.01, generator);
    }
}
