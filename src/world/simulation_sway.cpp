#include "world/simulation_sway.h"

#include <algorithm>
#include <cmath>

#include "renderables/swaysim.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "world/world.h"

namespace {

constexpr double period = 0.1;  // of the breeze change and of the damping
// Past this many overdue periods in one step the rest is taken at once: the breeze has long
// forgotten the older draws, and the damping becomes one power.
constexpr double period_cap = 1100;

// Scales a non-zero v to length m; a zero v is left as it is.
void scale_to(vecco<double, 3>& v, double m) {
    if (v.length_squared() != 0.0) safe_normalize(v, m);
}

// Scales v down to length m when it is longer. A step so long that v overflowed keeps the
// direction its infinite components give (a NaN one counts as 0), so the limits still end
// with finite values.
void limit_length(vecco<double, 3>& v, double m) {
    const double length = v.length();
    if (length <= m) return;
    if (!std::isfinite(length))
        for (int i = 0; i < 3; ++i) v[i] = std::isinf(v[i]) ? std::copysign(1.0, v[i]) : 0.0;
    scale_to(v, m);
}

// The number of periods that have run out, the timer moved on by as many, as the loop
// "while (timer < 0) timer += period" leaves it; a huge step is not counted one by one.
double take_due_periods(double& timer) {
    double periods = 0;
    while (timer < 0 && periods < period_cap) {
        timer += period;
        ++periods;
    }
    if (timer < 0) {
        const double rest = std::ceil(-timer / period);
        timer += rest * period;
        periods += rest;
        if (timer < 0) timer = 0;
    }
    return periods;
}

}  // namespace

void simulation_sway::lua_init(lua_State* L) {
    const int seed = to_int_clamped(luahelp_table_getnumber(L, "seed", 1));
    rn.seed(static_cast<unsigned long>(static_cast<unsigned int>(seed)));
    sprite_name = luahelp_table_getstring(L, "sprite_name", "");
    mass = sway_usable_mass(luahelp_table_getnumber(L, "mass", 1.0));
    snapback = luahelp_table_getnumber(L, "snapback", 1.0);
    snapspeed = luahelp_table_getnumber(L, "snapspeed", 100.0);
    dampening = luahelp_table_getnumber(L, "dampening", 0.9);
    damping_timer = 0;
    noise_factor = luahelp_table_getnumber(L, "noise_factor", 0.1);
    breeze_factor = luahelp_table_getnumber(L, "breeze_factor", 0);
    breeze = sway_random_direction(rn, breeze_factor);
    breeze_timer = 0;
    max_speed = luahelp_table_getnumber(L, "max_speed", 100.0);
    max_distance = luahelp_table_getnumber(L, "max_distance", 0.5);
    position = luahelp_table_getrpos(L, "position", vecco<double, 3>());
    velocity = luahelp_table_getrpos(L, "velocity", vecco<double, 3>());
}

bool simulation_sway::find_body() {
    if (body) return true;
    if (cur_world && cur_world->cur_area) {
        const ref<sprite> s = cur_world->cur_area->find_sprite(sprite_name);
        if (s) body = s->body;
    }
    return bool(body);
}

void simulation_sway::update(double dt) {
    if (!std::isfinite(dt)) dt = 0;
    if (!find_body()) {
        log_report('*', "simulation sway update fatal: no body particle for simulation");
        return;
    }
    const vecco<double, 3> spring = sway_spring_pull(position, snapback, snapspeed);

    breeze_timer -= dt;
    const double breeze_changes = std::min(take_due_periods(breeze_timer), period_cap);
    for (double i = 0; i < breeze_changes; ++i) sway_breeze_change(breeze, rn, breeze_factor);

    acceleration = body->sway_f / mass;
    // Horizontal, and only there while the body is pushed.
    const double u1 = rn.get();
    const double u2 = rn.get();
    vecco<double, 3> noise(2.0 * u1 - 1.0, 2.0 * u2 - 1.0, 0);
    const double noise_length = noise.length();
    if (noise_length == 0.0)
        noise = vecco<double, 3>(1, 0, 0);
    else
        noise = noise * (acceleration.length() * noise_factor) / noise_length;

    velocity += (spring + acceleration + noise + breeze) * dt;
    position += velocity * dt;
    limit_length(velocity, max_speed);
    limit_length(position, max_distance);

    damping_timer -= dt;
    const double dampings = take_due_periods(damping_timer);
    for (double i = 0; i < std::min(dampings, period_cap); ++i) velocity *= dampening;
    if (dampings > period_cap) velocity *= std::pow(dampening, dampings - period_cap);
}

void simulation_sway::push_state(lua_State* L) {
    lua_newtable(L);
    luahelp_table_setnumber(L, "velocity", velocity.length());
    luahelp_table_setnumber(L, "acceleration", acceleration.length());
}
