/*
 * Wraps a base renderable and moves it with one of fourteen animation modes, chosen by the "mode"
 * word. lua_init builds the base, seeds the generator and reads only the chosen mode's keys.
 * update advances that mode's phase, timer or motion and passes dt on to the base and to the
 * mode's extra renderable. render turns that state into one matrix change around whichever
 * renderable shown() picks. The mode fields are live state that update changes and render reads.
 */
#include "renderables/renderable_animate.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>

#include "renderables/phase_wrap.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "util/particle.h"

namespace {

constexpr double pi = std::numbers::pi;

// A word's position is the mode it selects, so this order must match the mode constants compared
// against below.
const char* const mode_words[] = {"none",     "rocker",    "slider",  "grower",   "blinker",
                                  "switcher", "hover",     "spinner", "exploder", "turner",
                                  "bouncer",  "stretcher", "jumper",  "flasher"};

}  // namespace

// The vector keys fall back on these values, because read_mode_keys passes the current field as
// each fallback.
renderable_animate::renderable_animate()
    : rocker_range(0.03333333333333333, -0.5, 0.05),
      grower_scale(0.1, 0.1, 0.1),
      grower_offset(1, 1, 1),
      grower_dampen_factor(1, 1, 1),
      spinner_axis(0, 0, 1),
      turner_axis(0, 0, 1),
      stretcher_scale(1, 1, 1),
      stretcher_rate(0, 0, 0) {}

void renderable_animate::lua_init(lua_State* L) {
    base = generate_renderable_from_table(L, "base");
    // The same seed repeats the blinker's timings and the bouncer's twists.
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    const std::string word = luahelp_table_getstring(L, "mode", "");
    // -1 marks no match until the loop finds the word.
    mode = -1;
    for (int m = 0; m < static_cast<int>(std::size(mode_words)); ++m)
        if (word == mode_words[m]) {
            mode = m;
            break;
        }
    if (mode < 0) {
        log_report('!', "sprite animate lua init warning: unknown mode ``", word,
                   "'', switching to none");
        mode = mode_none;
    }
    // Runs after the mode is known, so only the chosen mode's keys are read and the other modes'
    // fields keep their defaults.
    read_mode_keys(L);
}

void renderable_animate::read_mode_keys(lua_State* L) {
    auto number = [L](const char* key, double fallback) {
        return luahelp_table_getnumber(L, key, fallback);
    };
    auto vector = [L](const char* key, const vecco<double, 3>& fallback) {
        return luahelp_table_getrpos(L, key, fallback);
    };
    switch (mode) {
        case mode_rocker:
            rocker_phase = number("rocker_phase", 0);
            rocker_rate = number("rocker_rate", 1);
            rocker_range = vector("rocker_range", rocker_range);
            rocker_sharpness = number("rocker_sharpness", 1);
            rocker_altistep_flag = luahelp_table_getboolean(L, "rocker_altistep_flag", false);
            break;
        case mode_slider: {
            slider_phase = number("slider_phase", 0);
            slider_rate = number("slider_rate", 1);
            slider_range = number("slider_range", 1);
            slider_offset = number("slider_offset", 0);
            const int axis = to_int_clamped(number("slider_axis", 0));
            // Axis 1 slides along y; any value outside 0 to 2 leaves slider_axis at -1, which
            // render treats as no movement.
            slider_axis = axis >= 0 && axis <= 2 ? axis : -1;
            if (slider_axis < 0)
                log_report('!', "sprite animate lua init warning: slider axis ", axis,
                           " is not 0, 1 or 2, sliding nothing");
            break;
        }
        case mode_grower:
            grower_phase = number("grower_phase", 0);
            grower_rate = number("grower_rate", 0);
            grower_scale = vector("grower_scale", grower_scale);
            grower_offset = vector("grower_offset", grower_offset);
            grower_dampen_factor = vector("grower_dampen_factor", grower_dampen_factor);
            // The timer starts full, so the first damping comes one dampen time after the start.
            grower_dampen_time = grower_dampen_timer = number("grower_dampen_time", 0.1);
            break;
        case mode_blinker:
            blinker_on_time = number("blinker_on_time", 1.5);
            blinker_off_time = number("blinker_off_time", 0.1);
            blinker_randomization = number("blinker_randomization", 0);
            // Starts at the generator's draw times the on time, so blinkers with different seeds
            // start out of step.
            blinker_timer = rn.get() * blinker_on_time;
            blinker_state = 0;
            blinker_renderable = generate_renderable_from_table(L, "blinker_renderable", true);
            break;
        case mode_switcher:
            switcher_time = number("switcher_time", 0.5);
            // The off time defaults to the on time, which gives an even switch.
            switcher_time_off = number("switcher_time_off", switcher_time);
            switcher_counter = number("switcher_counter", 0);
            // Any state but 0 is the switched one, so that a flip always lands on 0 or 1.
            switcher_state = to_int_clamped(number("switcher_state", 0)) != 0 ? 1 : 0;
            switcher_renderable = generate_renderable_from_table(L, "switcher_renderable", true);
            break;
        case mode_hover:
            hover_rate = number("hover_rate", 2);
            hover_counter = number("hover_counter", 0);
            hover_range = number("hover_range", 0.5);
            hover_dampen_factor = number("hover_dampen_factor", 1);
            hover_dampen_time = hover_dampen_timer = number("hover_dampen_time", 0.1);
            break;
        case mode_spinner:
            spinner_rate = number("spinner_rate", 2);
            spinner_counter = number("spinner_counter", 0);
            spinner_axis = vector("spinner_axis", spinner_axis);
            break;
        case mode_exploder:
            exploder_scale = 1;
            exploder_rate = number("exploder_rate", 1);
            exploder_accel = number("exploder_accel", 1);
            break;
        case mode_turner:
            turner_range = number("turner_range", 0.3141592653589793);
            turner_rate = number("turner_rate", 1);
            turner_counter = number("turner_counter", 0);
            turner_axis = vector("turner_axis", turner_axis);
            break;
        case mode_bouncer:
            bouncer_height = number("bouncer_height", -1);
            bouncer_floor = number("bouncer_floor", 0);
            bouncer_factor = number("bouncer_factor", 0.8);
            bouncer_gravity = number("bouncer_gravity", 50);
            bouncer_speed = number("bouncer_speed", 0);
            bouncer_epsilon = number("bouncer_epsilon", 5);
            bouncer_twist_amt = number("bouncer_twist_amt", 0.1);
            bouncer_twist_hold_flag = luahelp_table_getboolean(L, "bouncer_twist_hold_flag", false);
            bouncer_endstate_flag = luahelp_table_getboolean(L, "bouncer_endstate_flag", false);
            // An end-state bouncer starts at rest on the floor and never moves, since
            // update_bouncer returns while bouncer_ended is set.
            bouncer_ended = bouncer_endstate_flag;
            if (bouncer_endstate_flag) bouncer_height = bouncer_floor;
            // The starting twist uses the full amount (0.1 by default); without hold, the next
            // twist will use 0.08.
            reset_bouncer_twist();
            break;
        case mode_stretcher:
            stretcher_scale = vector("stretcher_scale", stretcher_scale);
            stretcher_rate = vector("stretcher_rate", stretcher_rate);
            break;
        case mode_jumper: {
            const double jumper_time = number("jumper_time", 2);
            jumper_height = number("jumper_height", -2);
            // The rate defaults to one cycle per jumper_time: a time of 2 gives 0.5 per second.
            jumper_rate = number("jumper_rate", 1 / jumper_time);
            jumper_counter = number("jumper_counter", 0);
            jumper_clip = number("jumper_clip", 1);
            // Scaling by clip keeps one wrap per jumper_time whatever the clip: clip 0.5 with time
            // 2 gives rate 0.25, so the counter runs from 0 to 0.5 in 2 seconds.
            jumper_rate *= jumper_clip;
            jumper_offset = 0;
            // A time of 0 makes the rate infinite and a clip of 0 leaves nothing to wrap at; both
            // fall back to rate 0 and counter 0, which keeps u at -1 and the offset at 0.
            if (jumper_clip == 0 || !std::isfinite(jumper_rate)) {
                log_report('!',
                           "sprite animate lua init warning: jumper clip or time is 0, "
                           "not jumping");
                jumper_rate = 0;
                jumper_clip = 1;
                jumper_counter = 0;
            }
            break;
        }
        case mode_flasher:
            // The flasher stays visible while this counter lasts, so with the default it
            // disappears after about 0.1 seconds of updates.
            flasher_counter = number("flasher_counter", 0.1);
            flasher_flag = true;
            break;
        default:
            break;
    }
}

void renderable_animate::reset_bouncer_twist() {
    // Picks an axis in the xy plane at a random angle theta and rotates by pi times the amount, so
    // 0.1 gives pi/10.
    const double theta = two_pi * rn.get();
    bouncer_twist.build_rotation(vecco<double, 3>(std::cos(theta), std::sin(theta), 0),
                                 pi * bouncer_twist_amt);
    if (!bouncer_twist_hold_flag) bouncer_twist_amt *= bouncer_factor;
}

void renderable_animate::update_bouncer(double dt) {
    if (bouncer_ended) return;
    // Height gains speed times dt plus gravity times dt squared over 2, using the speed from
    // before this update, so these two lines must stay in this order. With the defaults (height
    // -1, gravity 50, speed 0) the height reaches the floor after 0.2 seconds.
    bouncer_height += dt * (bouncer_speed + bouncer_gravity * dt / 2);
    bouncer_speed += bouncer_gravity * dt;
    // Nothing more happens until the height passes the floor; at the crossing it is put back onto
    // the floor.
    if (!(bouncer_height > bouncer_floor)) return;
    bouncer_height = bouncer_floor;
    // With the defaults, the landing speeds run about 10, 8, 6.4, 5.12 and 4.096; the last is
    // under epsilon 5, so the fifth landing ends the bounce.
    if (std::fabs(bouncer_speed) >= bouncer_epsilon) {
        bouncer_speed = -bouncer_speed * bouncer_factor;
        reset_bouncer_twist();
    } else {
        bouncer_ended = true;
        if (!bouncer_twist_hold_flag) bouncer_twist.identity();
    }
}

void renderable_animate::update(particle* body, double dt) {
    if (base) base->update(body, dt);
    switch (mode) {
        case mode_rocker:
            // The phase gains pi times the rate per second, so rate 1 completes one rock in 2
            // seconds.
            rocker_phase = wrap_phase(rocker_phase + dt * rocker_rate * pi, two_pi);
            // When the body's z crosses a half-unit boundary between updates, the rock jumps to
            // the start of the other half-swing: a phase between pi/2 and 3pi/2 goes to 0, and any
            // other phase goes to pi. A null body (the UI's view) skips this.
            if (rocker_altistep_flag && body &&
                std::floor(2 * body->prev_p[2]) != std::floor(2 * body->p[2]))
                rocker_phase = rocker_phase > pi / 2 && rocker_phase < 3 * pi / 2 ? 0 : pi;
            break;
        case mode_slider:
            slider_phase = wrap_phase(slider_phase + dt * slider_rate * pi, two_pi);
            break;
        case mode_grower:
            // Unlike the rocker and slider rates, this rate is in radians per second, with no
            // factor of pi.
            grower_phase = wrap_phase(grower_phase + dt * grower_rate, two_pi);
            grower_dampen_timer -= dt;
            if (grower_dampen_timer <= 0) {
                grower_dampen_timer += grower_dampen_time;
                // Only the amplitude is damped, not the offset, so a factor below 1 settles the
                // scale on grower_offset.
                for (int a = 0; a < 3; ++a) grower_scale[a] *= grower_dampen_factor[a];
            }
            break;
        case mode_blinker:
            if (blinker_renderable) blinker_renderable->update(body, dt);
            blinker_timer -= dt;
            if (blinker_timer <= 0) {
                blinker_state = 1 - blinker_state;
                const double t =
                    (3 * rn.get() + 1) * (blinker_state == 1 ? blinker_off_time : blinker_on_time);
                blinker_timer = ((rn.get() - 0.5) * blinker_randomization + 1) * t;
            }
            break;
        case mode_switcher:
            if (switcher_renderable) switcher_renderable->update(body, dt);
            switcher_counter -= dt;
            if (switcher_counter <= 0) {
                switcher_state = 1 - switcher_state;
                // The time is added rather than assigned, so this update's overshoot carries over;
                // state 1 lasts switcher_time and state 0 the off time.
                switcher_counter += switcher_state == 1 ? switcher_time : switcher_time_off;
            }
            break;
        case mode_hover:
            hover_counter = wrap_phase(hover_counter + dt * hover_rate, two_pi);
            hover_dampen_timer -= dt;
            // This test is strictly less than 0, unlike the grower's, so a timer that lands
            // exactly on 0 waits one more update.
            if (hover_dampen_timer < 0) {
                hover_dampen_timer += hover_dampen_time;
                hover_range *= hover_dampen_factor;
            }
            break;
        case mode_spinner:
            spinner_counter = wrap_phase(spinner_counter + dt * spinner_rate, two_pi);
            break;
        case mode_exploder:
            // The scale grows at a rate that itself grows: with rate 1 and accel 1, the scale
            // after 1 second is about 2.5 (1 + 1 + 1/2) under fine steps, and a little less under
            // coarse ones, since the scale uses the rate from before its rise.
            exploder_scale += dt * exploder_rate;
            exploder_rate += dt * exploder_accel;
            break;
        case mode_turner:
            turner_counter = wrap_phase(turner_counter + dt * turner_rate, two_pi);
            break;
        case mode_bouncer:
            update_bouncer(dt);
            break;
        case mode_stretcher:
            for (int a = 0; a < 3; ++a) stretcher_scale[a] += dt * stretcher_rate[a];
            break;
        case mode_jumper: {
            // With clip 1 the offset traces a parabola: counter 0.25 gives u -0.5 and an offset of
            // 0.75 times the height, and counter 0.5 gives the full height (-2 by default).
            jumper_counter = wrap_phase(jumper_counter + dt * jumper_rate, jumper_clip);
            const double u = 2 * jumper_counter - 1;
            jumper_offset = (1 - u * u) * jumper_height;
            break;
        }
        case mode_flasher:
            if (flasher_flag) {
                // The counter is tested before the decrement, so the renderable still shows for
                // the update that takes the counter to 0 or below, and hides from the next one.
                if (flasher_counter <= 0) flasher_flag = false;
                flasher_counter -= dt;
            }
            break;
        default:
            break;
    }
}

renderable* renderable_animate::shown() const {
    // Blinker and switcher show their extra renderable in state 1 and the base otherwise; a
    // finished flasher shows nothing, so the result may be null.
    if (mode == mode_blinker && blinker_state == 1) return blinker_renderable.get();
    if (mode == mode_switcher && switcher_state == 1) return switcher_renderable.get();
    if (mode == mode_flasher && !flasher_flag) return nullptr;
    return base.get();
}

void renderable_animate::render(particle* body, rstate& rs) {
    // An off blinker with no extra renderable skips the matrix push as well, since shown() would
    // give null here anyway.
    if (mode == mode_blinker && blinker_state == 1 && !blinker_renderable) return;
    glPushMatrix();
    switch (mode) {
        case mode_rocker: {
            const double s = std::sin(rocker_phase);
            const double a = std::atan(s * rocker_sharpness);
            // The atan of the sharpened sine stays inside plus or minus pi/2, so rocker_range[0]
            // is the tilt in turns at that limit (1/30 gives 12 degrees). The roll uses the bare
            // sine times rocker_range[2] turns (0.05 gives 18 degrees), and the lift is
            // rocker_range[1] times the tilt's share of its limit.
            glRotatef(static_cast<float>(a * rocker_range[0] * 360 / (pi / 2)), 1, 0, 0);
            glRotatef(static_cast<float>(s * rocker_range[2] * 360), 0, 0, 1);
            glTranslatef(0, 0, static_cast<float>(std::fabs(a) * rocker_range[1] / (pi / 2)));
            break;
        }
        case mode_slider: {
            float v[3] = {0, 0, 0};
            if (slider_axis >= 0)
                v[slider_axis] =
                    static_cast<float>(slider_offset + slider_range * std::sin(slider_phase));
            glTranslatef(v[0], v[1], v[2]);
            break;
        }
        case mode_grower: {
            const double s = std::sin(grower_phase);
            // Each axis scales by its offset plus the amplitude times the sine, so the defaults
            // give 1 plus or minus 0.1.
            glScalef(static_cast<float>(s * grower_scale[0] + grower_offset[0]),
                     static_cast<float>(s * grower_scale[1] + grower_offset[1]),
                     static_cast<float>(s * grower_scale[2] + grower_offset[2]));
            break;
        }
        case mode_hover:
            glTranslatef(0, 0, static_cast<float>(std::sin(hover_counter) * hover_range));
            break;
        case mode_spinner:
            // The counter is in radians and glRotatef takes degrees, hence the factor 180/pi.
            glRotatef(static_cast<float>(spinner_counter * 180 / pi),
                      static_cast<float>(spinner_axis[0]), static_cast<float>(spinner_axis[1]),
                      static_cast<float>(spinner_axis[2]));
            break;
        case mode_exploder: {
            const float s = static_cast<float>(exploder_scale);
            glScalef(s, s, s);
            break;
        }
        case mode_turner:
            glRotatef(static_cast<float>(std::sin(turner_counter) * turner_range * 180 / pi),
                      static_cast<float>(turner_axis[0]), static_cast<float>(turner_axis[1]),
                      static_cast<float>(turner_axis[2]));
            break;
        case mode_bouncer:
            glTranslatef(0, 0, static_cast<float>(bouncer_height));
            // The lift comes first and then the twist, so the tilt turns about the lifted origin.
            glMultMatrixd(bouncer_twist.m);
            break;
        case mode_stretcher:
            glScaled(stretcher_scale[0], stretcher_scale[1], stretcher_scale[2]);
            break;
        case mode_jumper:
            glTranslatef(0, 0, static_cast<float>(jumper_offset));
            break;
        default:
            break;
    }
    // The transforms apply to whichever renderable shown() picks, and the pop undoes them even
    // when nothing is drawn.
    if (renderable* drawn = shown()) drawn->render(body, rs);
    glPopMatrix();
}

void renderable_animate::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    // Only the base counts, without the mode's motion or the extra renderables; with no base, the
    // corners stay as the caller zeroed them.
    if (base) base->compute_bounding_box(min, max);
}
