/*
 * Eases a camera toward wanted values in fixed steps, follows an optional sprite and shakes around
 * a centre clamped to a rectangle. update takes the aim first, then shakes, runs as many smoothing
 * steps as the time balance allows and clamps last.
 */
#include "shell/camera_struct.h"

#include <algorithm>
#include <cmath>

#include "util/clerp.h"

void camera_struct::set_want(double new_altitude, const vecco<double, 3>& new_center,
                             double new_angle) {
    want_altitude = new_altitude;
    want_center = new_center;
    want_angle = new_angle;
}

void camera_struct::set_center(const vecco<double, 3>& c) {
    center = c;
    // Setting both ends any easing on the centre; the clamped centre is refreshed only at the next
    // update.
    want_center = c;
}

vecco<double, 3> camera_struct::get_center() const {
    vecco<double, 3> c = clamped_center;
    c += shake_offset;
    return c;
}

void camera_struct::set_shaking(const vecco<double, 3>& amplitude,
                                const vecco<double, 3>& frequency) {
    shake_amplitude = amplitude;
    shake_frequency = frequency;
}

vecco<double, 3> camera_struct::target() const {
    if (cur_track && cur_track->body) return cur_track->body->p;
    return want_center;
}

void camera_struct::warp_to_want() {
    altitude = want_altitude;
    center = target();
    angle = want_angle;
}

void camera_struct::reset() {
    altitude = want_altitude = 0;
    angle = want_angle = std::numbers::pi / 2;
    tilt_angle = want_tilt_angle = 0;
    step_time = 0;
}

void camera_struct::update(double dt) {
    const vecco<double, 3> aim = target();
    update_shaking(dt);
    step_time -= dt;
    // A non-finite dt would never bring the balance back above zero.
    if (!std::isfinite(step_time)) step_time = 0;
    // Example: balance 0.005 and dt 0.03 give -0.025; three steps of 1/90 s reach about 0.0083,
    // which carries over to the next update.
    while (step_time <= 0) {
        smoothing_step(aim);
        step_time += step_length;
    }
    update_clamp_center();
}

void camera_struct::smoothing_step(const vecco<double, 3>& aim) {
    constexpr double keep = 0.95;
    altitude = altitude * keep + want_altitude * 0.05;
    // Each step moves the centre and altitude 5% of the rest of the way and the angle 1%.
    for (int i = 0; i < 3; ++i) center[i] = center[i] * keep + aim[i] * (1 - keep);
    angle = angle * 0.99 + want_angle * 0.01;
    tilt_angle = clerp_do(tilt_angle, want_tilt_angle, 0.05, 2 * std::numbers::pi);
}

void camera_struct::update_shaking(double dt) {
    for (int i = 0; i < 2; ++i) {
        // fmod keeps each phase below 2π in size, so it never grows with running time.
        shake_phase[i] = std::fmod(shake_phase[i] + dt * shake_frequency[i], 2 * std::numbers::pi);
        shake_offset[i] = std::sin(shake_phase[i]) * shake_amplitude[i];
    }
}

void camera_struct::update_clamp_center() {
    clamped_center[0] = std::clamp(center[0], min_x, max_x);
    clamped_center[1] = std::clamp(center[1], min_y, max_y);
    clamped_center[2] = center[2];
}
