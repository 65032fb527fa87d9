/*
 * Keeps the game clock and turns it into fixed-function OpenGL lights. update advances the clock
 * and derives the hour and day fraction. It then takes a fixed preset by level, with one x, y box
 * on level -500, or from level 0 up runs open_air, which reads both ramps at the day fraction and
 * lights a lamp when the sun is dim. begin_lighting only sends what the last update chose, so it
 * must follow an update. end_lighting turns both lights off again.
 */
#include <GL/glew.h>

#include "world/daytime.h"

#include <cmath>

#include "util/loader.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

using colour = vecco<float, 4>;
using direction = vecco<double, 3>;

constexpr long double seconds_wrap = 1.5768e9L;  // fifty years of 365 days

struct level_preset {
    direction sun;
    direction shadow;
    colour diffuse;
    colour ambient;
};

// Outside an image, and without one, a ramp reads as opaque white.
colour ramp_pixel(const ref<image>& ramp, int column) {
    if (!ramp) return colour(1, 1, 1, 1);
    return ramp->get_pixel(vecco<int, 2>(column, 0));
}

// Length of the red, green and blue part with alpha ignored, so white is about 1.73.
float rgb_length(const colour& c) {
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

colour component_max(const colour& a, const colour& b) {
    colour m;
    for (int i = 0; i < 4; ++i) m[i] = a[i] > b[i] ? a[i] : b[i];
    return m;
}

// In OpenGL the fourth value of position picks the light kind: 0 makes a directional light along
// it, and 1 makes a light at that point.
void set_light(GLenum light, const GLfloat position[4], const colour& amb, const colour& dif) {
    glLightfv(light, GL_POSITION, position);
    glLightfv(light, GL_AMBIENT, amb.v);
    glLightfv(light, GL_DIFFUSE, dif.v);
}

}  // namespace

void daytime::init(double start_seconds) {
    // A clock of NaN or infinity would stay so for good and reach integer conversions.
    if (std::isfinite(start_seconds))
        seconds = start_seconds;
    else
        log_report('*', "daytime struct init fatal: clock value ", start_seconds,
                   " is not a finite number; the clock keeps ", static_cast<double>(seconds));
    // The clock starts even when a ramp is missing; the open air then reads white.
    diffuse_ramp =
        loader ? loader->load_image("data/environment/daylight_diffuse.png") : ref<image>();
    if (!diffuse_ramp) log_report('*', "daytime struct init fatal: couldn't load diffuse image");
    ambient_ramp =
        loader ? loader->load_image("data/environment/daylight_ambient.png") : ref<image>();
    if (!ambient_ramp) log_report('*', "daytime struct init fatal: couldn't load ambient image");
    // A zero step at level 0 takes the open-air branch, so the lights match the clock before any
    // real update.
    update(0, 0, 0, 0);
}

void daytime::update(int level, int x, int y, double game_seconds) {
    if (std::isfinite(game_seconds)) seconds += game_seconds;
    // The hour is taken before the wrap below: 90000 seconds is 25 hours, which gives hour 1 and a
    // day fraction of about 0.042.
    hour = std::fmod(static_cast<double>(seconds / 3600), 24.0);
    if (seconds > seconds_wrap) seconds = 0;
    day_fraction = hour / 24;
    lamp_on = false;

    const float dim = 0.65f;
    level_preset preset;
    // The box test comes first because -500 also falls under level < -15. Inside the box
    // day_fraction is 0 and the lamp is on; elsewhere on -500 it is 0.5 and the lamp stays off.
    if (level == -500 && x >= 300 && x <= 400 && y >= -550 && y <= -350) {
        preset = {direction(0, -1.5, -2), direction(0, 1, 4), colour(0.25f, 0.2f, 0.55f, 0) * dim,
                  colour(0.2f, 0.15f, 0.55f, 0) * dim};
        day_fraction = 0;
        lamp_on = true;
        lamp_diffuse = colour(0.35f, 0.325f, 0.2f, 1.0f);
        lamp_ambient = colour();
    } else if (level == -500) {
        preset = {direction(0, 1.5, -2), direction(0, -1, 4), colour(0.95f, 0.95f, 0.65f, 0) * dim,
                  colour(0.65f, 0.65f, 0.75f, 0) * dim};
        day_fraction = 0.5;
    } else if (level < -15) {
        preset = {direction(0, 1, 1.75), direction(0, -1, 1), colour(1, 1, 0.875f, 0),
                  colour(1, 0.9f, 0.6f, 0)};
    } else if (level < -5) {
        preset = {direction(0, 1, 2.75), direction(0, -1, 2), colour(0.4f, 0.65f, 0.65f, 0),
                  colour(0.65f, 0.7f, 0.75f, 0)};
    } else if (level < 0) {
        preset = {direction(0, 1, 4), direction(0, -1, 4), colour(0.7f, 0.75f, 0.55f, 0),
                  colour(0.8f, 0.75f, 0.65f, 0)};
    } else {
        open_air(level);
        safe_normalize(sun_direction);
        safe_normalize(shadow_direction);
        return;
    }
    sun_direction = preset.sun;
    shadow_direction = preset.shadow;
    diffuse = preset.diffuse;
    ambient = preset.ambient;
    safe_normalize(sun_direction);
    safe_normalize(shadow_direction);
}

void daytime::open_air(int level) {
    // Level 1000 ignores the clock and holds the day fraction at 0.55.
    if (level == 1000) day_fraction = 0.55;
    const double d = day_fraction;
    // The sun makes one full turn per day: at d 0.25 the sun direction is about (-1, 0.38, 0).
    const double turn = 2 * M_PI * d;
    sun_direction =
        direction(-std::sin(turn), 0.5 + 0.2 * std::sin(2 * M_PI * (d + 0.35)), -std::cos(turn));
    shadow_direction = direction(-std::sin(turn), 0, 2);

    // Both ramps are read at a column scaled by the diffuse ramp's width, so with no diffuse ramp
    // every column is 0.
    const int width = diffuse_ramp ? diffuse_ramp->w : 0;
    const int column = to_int_clamped(d * width);
    diffuse = ramp_pixel(diffuse_ramp, column);
    ambient = ramp_pixel(ambient_ramp, column);
    // A brighter ambient leaves less diffuse: an ambient of length 0.5 halves it.
    diffuse *= 1 - rgb_length(ambient);

    const float light = rgb_length(diffuse);
    // Below a diffuse length of 0.25 the lamp takes over, its weight n4 rising from 0 at 0.25 to 1
    // at length 0. Length 0.1 gives n4 0.6 and lamp colour (0.42, 0.39, 0.24). The colours also
    // get a floor and the directions take fixed values.
    if (light < 0.25f) {
        const float n4 = 4 * (0.25f - light);
        lamp_on = true;
        diffuse = component_max(diffuse, colour(0.4f, 0.4f, 0.65f, 0) * n4);
        ambient = component_max(ambient, colour(0.5f, 0.5f, 0.75f, 0) * n4);
        lamp_ambient = colour();
        lamp_diffuse = colour(0.7f, 0.65f, 0.4f, 1.0f) * n4;
        sun_direction = direction(0, 1, 5);
        shadow_direction = direction(0, 1, 2);
    }
}

void daytime::begin_lighting(int, rstate& rs) {
    if (lamp_on) {
        glEnable(GL_LIGHT1);
        // Four units above the camera target: up is negative z.
        const GLfloat lamp_position[4] = {GLfloat(rs.target[0]), GLfloat(rs.target[1]),
                                          GLfloat(rs.target[2] - 4), 1};
        set_light(GL_LIGHT1, lamp_position, lamp_ambient, lamp_diffuse);
        // With these factors the lamp fades as 1 / (1 + 0.025 d²), which at the target, 4 units
        // away, is about 0.71.
        glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1);
        glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0);
        glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.025f);
    }
    glEnable(GL_LIGHT0);
    const GLfloat sun_position[4] = {GLfloat(sun_direction[0]), GLfloat(sun_direction[1]),
                                     GLfloat(sun_direction[2]), 0};
    set_light(GL_LIGHT0, sun_position, ambient, diffuse);
}

void daytime::end_lighting() {
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
}
