/*
 * Drives the eyelid level toward a target drawn from five oscillators at random waits, holding it
 * shut while the start counter runs and freezing it once locked; render turns the level into an
 * opaque and a half-transparent pair of lids.
 */
#include "render/lenseffect_blink.h"

#include <GL/glew.h>

#include <cmath>

#include "render/view_pixels.h"
#include "util/luahelp.h"
#include "util/to_int.h"

namespace {

constexpr double two_pi = 2 * M_PI;

// The top lid from the top edge down to top_depth and the bottom lid from the bottom edge up
// by bottom_depth.
void eyelids(const lens_view& view, double top_depth, double bottom_depth) {
    view_quad(0, 0, view.w, top_depth, 0);
    view_quad(0, view.h - bottom_depth, view.w, view.h, 0);
}

}  // namespace

void lenseffect_blink::lua_init(lua_State* L) {
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    black_counter = luahelp_table_getnumber(L, "init_black_counter", 0);
    offset = luahelp_table_getnumber(L, "offset", 0);
    lock_flag = luahelp_table_getboolean(L, "lock_flag", false);
    locked = 0;
    phases.clear();
    // Each oscillator starts at a random phase from the seeded generator, so equal seeds give
    // equal blinking.
    for (int k = 0; k < oscillator_count; ++k) phases.push_back(two_pi * rn.get());
    wait = 0;
    ramp = 0;
    level = luahelp_table_getnumber(L, "init_level", 0);
}

void lenseffect_blink::update(double dt) {
    if (locked != 0) return;
    if (black_counter > 0) {
        black_counter -= dt;
        level = shut_level;
        return;
    }
    for (int k = 0; k < oscillator_count; ++k)
        phases[k] = std::fmod(phases[k] + rates[k] * dt, two_pi);
    wait -= dt;
    if (wait <= 0) {
        target = 0;
        // Each oscillator adds tanh of its sine plus offset, scaled by its weight; with every sine
        // at 1 and offset 0 the target is about 2.96.
        for (int k = 0; k < oscillator_count; ++k)
            target += weights[k] * std::tanh(2.5 * (std::sin(phases[k]) + offset));
        // Two draws multiplied: mostly short waits.
        const double first = rn.get();
        wait = first * rn.get();
        ramp = 0;
    }
    // The ramp climbs 7 per second from each new target, so the step shrinks as the ramp nears the
    // target and stops once it passes; d = 1 gives a step of 0.15.
    ramp += 7 * dt;
    const double d = target - ramp;
    const double step = d > 2 ? 0.3 : d >= 0 ? 0.15 * d : 0;
    // The level keeps 0.85 of itself each update, so without a step it relaxes toward open.
    level = 0.85 * level + step;
    if (level >= lock_level && lock_flag) locked = 1;
}

void lenseffect_blink::render(const lens_view& view) {
    if (view.w <= 0 || view.h <= 0) return;
    lenseffect_begin_view(view);
    // The lids cover whatever the scene left nearer than the lens.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    const double h = view.h * level;
    glBegin(GL_QUADS);
    glColor4f(0, 0, 0, 1);
    eyelids(view, h / 2, h / 3);
    glColor4f(0, 0, 0, 0.5f);
    eyelids(view, 1.2 * h / 2, 1.1 * h / 3);
    glEnd();
    lenseffect_end_view();
}
