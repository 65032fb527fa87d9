// The explore mode's camera: eases at a fixed 90 steps per second toward the altitude,
// centre, angle and tilt that the explore script wants, optionally follows a sprite, shakes
// on request, and reports a centre kept inside a fixed rectangle of the area. The followed
// sprite is kept alive through its handle until it is released. Main thread only.
#pragma once

#include <numbers>

#include "util/ref.h"
#include "util/vecco.h"
#include "world/sprite.h"

class camera_struct {
  public:
    // The rectangle, in tiles, that bounds the reported centre (z is not bounded).
    static constexpr double min_x = 4.972704866564905;
    static constexpr double max_x = 44.027295133435096;
    static constexpr double min_y = 3.730461265239989;
    static constexpr double max_y = 43.26953873476001;
    static constexpr double step_length = 1.0 / 90.0;

    ref<sprite> cur_track;
    double altitude = 0;
    double want_altitude = 0;
    vecco<double, 3> center;
    vecco<double, 3> want_center;
    double angle = std::numbers::pi / 2;
    double want_angle = std::numbers::pi / 2;
    double tilt_angle = 0;
    double want_tilt_angle = 0;
    double step_time = 0;  // time balance of the fixed-rate smoothing, seconds
    vecco<double, 3> clamped_center;
    // Only x and y of the shake take part; the z components are stored and never used.
    vecco<double, 3> shake_amplitude;
    vecco<double, 3> shake_frequency;  // radians per second
    vecco<double, 3> shake_phase;
    vecco<double, 3> shake_offset;

    camera_struct() = default;
    virtual ~camera_struct() = default;

    void set_want(double new_altitude, const vecco<double, 3>& new_center, double new_angle);
    void set_tilt_angle(double tilt) { want_tilt_angle = tilt; }
    void set_center(const vecco<double, 3>& c);

    // The centre everything outside sees: the clamped centre plus the shake.
    vecco<double, 3> get_center() const;
    double get_altitude() const { return altitude; }
    double get_angle() const { return angle; }
    double get_tilt_angle() const { return tilt_angle; }

    void set_cur_track(const ref<sprite>& s) { cur_track = s; }
    void clear_cur_track() { cur_track.clear(); }
    // Replaces amplitude and frequency; the phases go on from where they are.
    void set_shaking(const vecco<double, 3>& amplitude, const vecco<double, 3>& frequency);

    // Jumps to the wish without smoothing; the reported centre follows at the next update.
    void warp_to_want();
    // Altitude, angle and tilt (current and wanted) and the step time back to their start.
    void reset();

    void update(double dt);
    void update_shaking(double dt);
    void update_clamp_center();

  private:
    // The followed sprite's position, else the wanted centre.
    vecco<double, 3> target() const;
    void smoothing_step(const vecco<double, 3>& aim);
};
