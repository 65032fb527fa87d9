// The game clock and daylight: levels, presets, the open-air ramps, wrap and night lamp.
#include "world/daytime.h"

#include <gtest/gtest.h>

#include "support/sky_pictures.h"

#include <cmath>

namespace {

using v3 = vecco<double, 3>;
using c4 = vecco<float, 4>;

// A ramp holds 8-bit channels: a colour component as the ramp gives it back.
float q(float v) {
    // Rounds to the nearest of 256 levels: 0.3 becomes 77/255, about 0.30196, while 0.8 and 0.2
    // are already exact levels (204 and 51), so they appear unrounded in the expectations.
    return std::lround(v * 255) / 255.0f;
}

// safe_normalize works in place, so the copy lets expected directions be written unscaled.
v3 unit(v3 v) {
    safe_normalize(v);
    return v;
}

void expect_near(const v3& got, const v3& want) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << "component " << i;
}
void expect_near(const c4& got, const c4& want) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "component " << i;
}

// Every test here starts at 43200 seconds, which is 12 hours and a day fraction of 0.5, the third
// of the four columns.
class daytime_fixture : public ::testing::Test {
  protected:
    daytime clock;
    void SetUp() override {
        // Four columns: night, dawn, noon, dusk.
        clock.diffuse_ramp = sky_ramp({c4(0.1f, 0.1f, 0.1f, 1), c4(0.5f, 0.4f, 0.3f, 1),
                                       c4(0.9f, 0.9f, 0.8f, 1), c4(0.6f, 0.3f, 0.2f, 1)});
        clock.ambient_ramp = sky_ramp({c4(0.1f, 0.1f, 0.2f, 1), c4(0.2f, 0.2f, 0.2f, 1),
                                       c4(0.3f, 0.3f, 0.3f, 1), c4(0.2f, 0.1f, 0.1f, 1)});
        clock.seconds = 43200;
    }
};

TEST_F(daytime_fixture, noon_in_the_open_air_reads_the_middle_column) {
    clock.update(0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(clock.hour, 12);
    EXPECT_DOUBLE_EQ(clock.day_fraction, 0.5);
    expect_near(clock.sun_direction, unit(v3(0, 0.5 + 0.2 * std::sin(1.7 * M_PI), 1)));
    expect_near(clock.shadow_direction, v3(0, 0, 1));
    // The diffuse colour is scaled by f, one minus the length of the ambient rgb; for
    // (0.3,0.3,0.3) that is 1 - sqrt(3)*0.30196, about 0.477, and f also becomes the alpha.
    const float f = 1 - std::sqrt(3 * q(0.3f) * q(0.3f));
    expect_near(clock.diffuse, c4(q(0.9f) * f, q(0.9f) * f, 0.8f * f, f));
    expect_near(clock.ambient, c4(q(0.3f), q(0.3f), q(0.3f), 1));
    EXPECT_FALSE(clock.lamp_on);
}

TEST_F(daytime_fixture, dark_column_switches_the_lamp_on) {
    // Day fraction 1/24 times four columns is 1/6, which truncates to column 0.
    clock.seconds = 3600;  // column 0 of 4
    clock.update(0, 0, 0, 0);
    // Ambient (0.1,0.1,0.2) gives f; light is the length of the scaled diffuse rgb, and n4 =
    // 4*(0.25 - light) scales the night diffuse and the lamp colours.
    const float f = 1 - std::sqrt(q(0.1f) * q(0.1f) + q(0.1f) * q(0.1f) + 0.2f * 0.2f);
    const float light = std::sqrt(3 * (q(0.1f) * f) * (q(0.1f) * f));
    const float n4 = 4 * (0.25f - light);
    EXPECT_TRUE(clock.lamp_on);
    expect_near(clock.diffuse, c4(0.4f * n4, 0.4f * n4, 0.65f * n4, f));
    expect_near(clock.lamp_diffuse, c4(0.7f * n4, 0.65f * n4, 0.4f * n4, n4));
    // At night the sun and shadow take fixed directions rather than following the clock.
    expect_near(clock.sun_direction, unit(v3(0, 1, 5)));
    expect_near(clock.shadow_direction, unit(v3(0, 1, 2)));
}

// Level -500 picks its night or day preset by position: the cases sit on each side of x = 400/401
// and y = -350/-349, and set a day fraction of 0 or 0.5. Levels -16, -15 and -5 keep the clock's
// 0.25 (six hours) and each has its own directions and colour.
TEST_F(daytime_fixture, levels_choose_their_presets) {
    const struct {
        int level, x, y;
        v3 sun, shadow;
        c4 diffuse;
        double day_fraction;
        bool lamp;
    } cases[] = {
        {-500, 300, -350, v3(0, -1.5, -2), v3(0, 1, 4), c4(0.1625f, 0.13f, 0.3575f, 0), 0, true},
        {-500, 400, -550, v3(0, -1.5, -2), v3(0, 1, 4), c4(0.1625f, 0.13f, 0.3575f, 0), 0, true},
        {-500, 401, -350, v3(0, 1.5, -2), v3(0, -1, 4), c4(0.6175f, 0.6175f, 0.4225f, 0), 0.5,
         false},
        {-500, 300, -349, v3(0, 1.5, -2), v3(0, -1, 4), c4(0.6175f, 0.6175f, 0.4225f, 0), 0.5,
         false},
        {-16, 0, 0, v3(0, 1, 1.75), v3(0, -1, 1), c4(1, 1, 0.875f, 0), 0.25, false},
        {-15, 0, 0, v3(0, 1, 2.75), v3(0, -1, 2), c4(0.4f, 0.65f, 0.65f, 0), 0.25, false},
        {-5, 0, 0, v3(0, 1, 4), v3(0, -1, 4), c4(0.7f, 0.75f, 0.55f, 0), 0.25, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.x << " " << c.y);
        clock.seconds = 6 * 3600;
        clock.update(c.level, c.x, c.y, 0);
        expect_near(clock.sun_direction, unit(c.sun));
        expect_near(clock.shadow_direction, unit(c.shadow));
        expect_near(clock.diffuse, c.diffuse);
        EXPECT_DOUBLE_EQ(clock.day_fraction, c.day_fraction);
        EXPECT_EQ(clock.lamp_on, c.lamp);
    }
    // Ambient follows the same position test: (350,-400) gets the night preset and (0,0) the day
    // one.
    clock.update(-500, 350, -400, 0);
    expect_near(clock.ambient, c4(0.13f, 0.0975f, 0.3575f, 0));
    clock.update(-500, 0, 0, 0);
    expect_near(clock.ambient, c4(0.4225f, 0.4225f, 0.4875f, 0));
}

// The last argument adds 7200 seconds, so the hour goes from 12 to 14; the sun turns by the day
// fraction, 0.55, with a height term taken at 0.9 of a turn.
TEST_F(daytime_fixture, level_1000_fixes_the_light_while_the_clock_runs) {
    clock.update(1000, 0, 0, 7200);
    EXPECT_DOUBLE_EQ(clock.hour, 14);
    EXPECT_DOUBLE_EQ(clock.day_fraction, 0.55);
    const double turn = 2 * M_PI * 0.55;
    expect_near(clock.sun_direction,
                unit(v3(-std::sin(turn), 0.5 + 0.2 * std::sin(2 * M_PI * 0.9), -std::cos(turn))));
}

// 1.5768e9 seconds is 50 years of 365 days. Starting 1800 s short and adding 3600 crosses it, so
// seconds reset to 0, while the hour comes from the sum before the reset: (1.5768e9+1800)/3600 mod
// 24 is 0.5.
TEST_F(daytime_fixture, wrap_after_fifty_years_takes_the_hour_first) {
    clock.seconds = 1.5768e9L - 1800;
    clock.update(0, 0, 0, 3600);
    EXPECT_EQ(clock.seconds, 0);
    EXPECT_NEAR(clock.hour, std::fmod((1.5768e9 + 1800) / 3600, 24), 1e-9);
}

// The ramp is read as white outside its columns, and the ambient is white too, so f = 1 - sqrt(3)
// is negative. Every diffuse channel then equals f, a colour too far from dark to light the lamp.
TEST_F(daytime_fixture, negative_clock_reads_white_outside_the_ramp) {
    clock.seconds = -28800;  // day fraction -1/3: column -1
    clock.update(0, 0, 0, 0);
    EXPECT_DOUBLE_EQ(clock.hour, -8);
    const float f = 1 - std::sqrt(3.0f);
    expect_near(clock.diffuse, c4(f, f, f, f));
    EXPECT_FALSE(clock.lamp_on);
}

// Truncation toward zero makes -1/24 read the same column as +1/24.
TEST_F(daytime_fixture, small_negative_day_fraction_reads_column_zero) {
    clock.seconds = 3600;
    clock.update(0, 0, 0, 0);
    const c4 diffuse = clock.diffuse, ambient = clock.ambient;
    clock.seconds = -3600;  // day fraction -1/24, above -1/4: truncated to column 0
    clock.update(0, 0, 0, 0);
    expect_near(clock.diffuse, diffuse);
    expect_near(clock.ambient, ambient);
    EXPECT_TRUE(clock.lamp_on);
}

TEST_F(daytime_fixture, ambient_of_length_one_or_more_darkens_to_zero_or_below) {
    const struct {
        c4 ambient, diffuse;
        bool lamp;
    } cases[] = {
        {c4(0, 0, 0, 1), c4(q(0.9f), q(0.9f), 0.8f, 1), false},
        // f = 0: the diffuse colour vanishes and the night rules apply with n = 0.25.
        {c4(1, 0, 0, 1), c4(0.4f, 0.4f, 0.65f, 0), true},
        // f = 1 - sqrt(3): a negative colour of length 1.1 is no night.
        {c4(1, 1, 1, 1),
         c4(q(0.9f) * (1 - std::sqrt(3.0f)), q(0.9f) * (1 - std::sqrt(3.0f)),
            0.8f * (1 - std::sqrt(3.0f)), 1 - std::sqrt(3.0f)),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ambient[0]);
        // With one-column ramps every time of day reads that single colour, so only the ambient
        // varies between cases.
        clock.diffuse_ramp = sky_ramp({c4(0.9f, 0.9f, 0.8f, 1)});
        clock.ambient_ramp = sky_ramp({c.ambient});
        clock.update(0, 0, 0, 0);
        expect_near(clock.diffuse, c.diffuse);
        EXPECT_EQ(clock.lamp_on, c.lamp);
        // With f = 0 the light is 0, so n4 is 1 and the lamp takes its full base colour.
        if (c.lamp) expect_near(clock.lamp_diffuse, c4(0.7f, 0.65f, 0.4f, 1));
    }
}

// Without ramp images, init prints both fatal lines yet still sets the clock, and the open air
// reads white, giving f = 1 - sqrt(3).
TEST(daytime_missing_ramps, clock_starts_and_the_open_air_reads_white) {
    daytime clock;
    testing::internal::CaptureStdout();
    clock.init(43200);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "* daytime struct init fatal: couldn't load diffuse image\n"
              "* daytime struct init fatal: couldn't load ambient image\n");
    EXPECT_DOUBLE_EQ(double(clock.seconds), 43200);
    EXPECT_DOUBLE_EQ(clock.hour, 12);
    const float f = 1 - std::sqrt(3.0f);
    expect_near(clock.diffuse, c4(f, f, f, f));
    // A NaN time step leaves the seconds where they were.
    clock.update(0, 0, 0, NAN);
    EXPECT_DOUBLE_EQ(double(clock.seconds), 43200);
}

}  // namespace
