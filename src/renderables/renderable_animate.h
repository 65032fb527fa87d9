// The animate renderable: its base under one of thirteen procedural animations chosen by
// the "mode" word (rock, slide, grow, blink, switch, hover, spin, explode, turn, bounce,
// stretch, jump, flash). update advances the mode's counters with game time; render turns
// them into one transform around the base, or into a choice of what to draw. Only the
// chosen mode's members are read and used; the others keep their constructed values.
#pragma once

#include "renderables/renderable.h"
#include "util/rmatrix.h"
#include "util/rngen.h"

class renderable_animate : public renderable {
  public:
    enum animate_mode : int {
        mode_none,
        mode_rocker,
        mode_slider,
        mode_grower,
        mode_blinker,
        mode_switcher,
        mode_hover,
        mode_spinner,
        mode_exploder,
        mode_turner,
        mode_bouncer,
        mode_stretcher,
        mode_jumper,
        mode_flasher,
    };

    TRACER_STRUCT(renderable_animate);
    ref<renderable> base;
    int mode = mode_none;
    rngen rn;

    double rocker_phase = 0, rocker_rate = 1, rocker_sharpness = 1;
    bool rocker_altistep_flag = false;
    vecco<double, 3> rocker_range;

    double slider_phase = 0, slider_rate = 1, slider_range = 1, slider_offset = 0;
    int slider_axis = 0;  // -1 when the description named no axis 0 to 2: nothing slides

    double grower_phase = 0, grower_rate = 0;
    vecco<double, 3> grower_scale, grower_offset, grower_dampen_factor;
    double grower_dampen_timer = 0, grower_dampen_time = 0.1;

    double blinker_on_time = 1.5, blinker_off_time = 0.1, blinker_randomization = 0;
    double blinker_timer = 0;
    int blinker_state = 0;
    ref<renderable> blinker_renderable;

    double switcher_time = 0.5, switcher_time_off = 0.5, switcher_counter = 0;
    ref<renderable> switcher_renderable;
    int switcher_state = 0;

    double hover_counter = 0, hover_rate = 2, hover_range = 0.5, hover_dampen_factor = 1;
    double hover_dampen_timer = 0, hover_dampen_time = 0.1;

    double spinner_counter = 0, spinner_rate = 2;
    vecco<double, 3> spinner_axis;

    double exploder_scale = 1, exploder_rate = 1, exploder_accel = 1;

    double turner_range = 0.3141592653589793, turner_rate = 1, turner_counter = 0;
    vecco<double, 3> turner_axis;

    double bouncer_height = -1, bouncer_floor = 0, bouncer_factor = 0.8, bouncer_gravity = 50,
           bouncer_speed = 0, bouncer_epsilon = 5, bouncer_twist_amt = 0.1;
    bool bouncer_twist_hold_flag = false, bouncer_endstate_flag = false;
    rmatrix bouncer_twist;
    bool bouncer_ended = false;

    vecco<double, 3> stretcher_scale, stretcher_rate;

    double jumper_height = -2, jumper_rate = 0.5, jumper_counter = 0, jumper_clip = 1;
    double jumper_offset = 0;

    double flasher_counter = 0.1;
    bool flasher_flag = true;

    renderable_animate();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // The base's box: the animation is not taken into account.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    // A new random horizontal twist axis for the next bounce, by the current twist amount.
    void reset_bouncer_twist();

  private:
    void read_mode_keys(lua_State* L);
    void update_bouncer(double dt);
    // The renderable that render draws now; null when nothing is shown.
    renderable* shown() const;
};
