/*
 * Advances a spring's displacement on each update: the pull back toward rest, the body's sway
 * force divided by mass and capped, noise read from a table, and a breeze that changes every 0.1 s
 * are summed into velocity, then velocity into position. Both are then capped, and velocity is
 * damped on the same 0.1 s period. init builds the breeze and the noise table; before it runs,
 * update still steps the spring but adds no noise.
 */
#include "renderables/swaysim.h"

#include <algorithm>
#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/particle.h"

namespace {

// A long frame is not split into steps: after a 0.5 s frame the spring advances only 0.1 s.
constexpr double step_cap = 0.1;
// Caps the length of the sway-force term, in tiles per second squared.
constexpr double push_limit = 2.0;
constexpr double period = 0.1;  // of the breeze change and of the damping
constexpr int noise_table_size = 101;

// Scales a non-zero v to length m; a zero v is left as it is.
void scale_to(vecco<double, 3>& v, double m) {
    if (v.length_squared() != 0.0) safe_normalize(v, m);
}

}  // namespace

double sway_usable_mass(double mass) {
    // NaN and both infinities fail isfinite; a negative finite mass passes and turns the push
    // around.
    if (mass != 0.0 && std::isfinite(mass)) return mass;
    log_report('!', "simulation sway init warning: mass must be finite and non-zero, using 1");
    return 1.0;
}

void swaysim::init(double mass_, double snapback_, double snapspeed_, double dampening_,
                   double noise_factor_, double breeze_factor_, double max_speed_,
                   double max_distance_, int seed) {
    mass = sway_usable_mass(mass_);
    snapback = snapback_;
    snapspeed = snapspeed_;
    dampening = dampening_;
    noise_factor = noise_factor_;
    breeze_factor = breeze_factor_;
    max_speed = max_speed_;
    max_distance = max_distance_;
    // The seed goes through unsigned int first, so a negative seed wraps within unsigned int's
    // range.
    rn.seed(static_cast<unsigned long>(static_cast<unsigned int>(seed)));
    // The breeze is drawn before the table is filled, so it always takes the first three draws of
    // the seed.
    breeze = sway_random_direction(rn, breeze_factor);
    damping_timer = 0;
    breeze_timer = 0;
    // Each draw becomes 2g - 1; these fixed values are all the noise the spring gets.
    for (int i = 0; i < noise_table_size; ++i) noise_table.push_back(2.0 * rn.get() - 1.0);
    noise_index = 0;
}

void swaysim::lua_init(lua_State* L, int seed) {
    const double m = luahelp_table_getnumber(L, "mass", 1.0);
    const double sb = luahelp_table_getnumber(L, "snapback", 1.0);
    const double ss = luahelp_table_getnumber(L, "snapspeed", 100.0);
    const double d = luahelp_table_getnumber(L, "dampening", 0.9);
    const double nf = luahelp_table_getnumber(L, "noise_factor", 0.1);
    const double bf = luahelp_table_getnumber(L, "breeze_factor", 0.0);
    const double ms = luahelp_table_getnumber(L, "max_speed", 100.0);
    const double md = luahelp_table_getnumber(L, "max_distance", 0.5);
    init(m, sb, ss, d, nf, bf, ms, md, seed);
}

void swaysim::update(particle* body, double dt) {
    update_cycle(body, std::min(dt, step_cap));
}

void swaysim::update_cycle(particle* body, double dt) {
    if (!body) {
        log_report('*', "simulation sway update fatal: no body particle for simulation");
        return;
    }
    // The pull uses the position from before this cycle's move.
    const vecco<double, 3> spring = sway_spring_pull(position, snapback, snapspeed);

    breeze_timer -= dt;
    // The timer starts at zero, so the first update changes the breeze: a dt of 0.03 leaves it at
    // 0.07, and the next change comes three steps later.
    while (breeze_timer < 0) {
        sway_breeze_change(breeze, rn, breeze_factor);
        breeze_timer += period;
    }

    // The uncapped push also sets the noise length, |acceleration| times noise_factor, so with no
    // sway force there is no noise.
    acceleration = body->sway_f / mass;
    const vecco<double, 3> noise = get_noise(acceleration.length() * noise_factor);
    vecco<double, 3> push = acceleration;
    if (push.length() > push_limit) scale_to(push, push_limit);

    // Velocity is updated first and position then moves with the new velocity; the caps come after
    // the move, so this step's position used the uncapped velocity.
    velocity += (spring + push + noise + breeze) * dt;
    position += velocity * dt;
    if (velocity.length() > max_speed) scale_to(velocity, max_speed);
    if (position.length() > max_distance) scale_to(position, max_distance);

    damping_timer -= dt;
    // Damping runs per 0.1 s of simulated time rather than per step: with the default 0.9,
    // velocity loses a tenth every 0.1 s whatever the frame rate.
    while (damping_timer < 0) {
        velocity *= dampening;
        damping_timer += period;
    }
}

vecco<double, 3> sway_spring_pull(const vecco<double, 3>& position, double snapback,
                                  double snapspeed) {
    const double distance = position.length();
    vecco<double, 3> spring = -position;
    // Length (distance times snapback) squared times snapspeed: a displacement of 0.5 with the
    // defaults pulls back at 0.25 * 100 = 25. At rest the vector is zero and stays zero.
    scale_to(spring, (distance * snapback) * (distance * snapback) * snapspeed);
    return spring;
}

void sway_breeze_change(vecco<double, 3>& breeze, rngen& rn, double breeze_factor) {
    // The blend is never longer than breeze_factor and is shorter unless the two directions agree,
    // so the breeze's strength wanders below that length.
    breeze = breeze * 0.75 + sway_random_direction(rn, breeze_factor) * 0.25;
}

vecco<double, 3> sway_random_direction(rngen& rn, double length) {
    vecco<double, 3> r;
    for (int i = 0; i < 3; ++i) r[i] = 2.0 * rn.get() - 1.0;
    const double len = r.length();
    // When all three draws are zero it returns a unit vector that is not scaled by length.
    if (len == 0.0) return vecco<double, 3>(1, 0, 0);
    return r * length / len;
}

vecco<double, 3> swaysim::get_noise(double m) {
    // A spring whose init never ran has no table: it gets no noise rather than a read
    // beyond the end.
    if (static_cast<int>(noise_table.size()) < noise_table_size) return {};
    // Takes two consecutive ring values as x and y. At index 100, x is entry 100, y wraps to entry
    // 0 and the index becomes 1. Since the ring length is odd, the pairing shifts by one on each
    // lap.
    const double x = noise_table[noise_index];
    ++noise_index;
    double y;
    if (noise_index > noise_table_size - 1) {
        y = noise_table[0];
        noise_index = 1;
    } else {
        y = noise_table[noise_index];
        ++noise_index;
    }
    if (noise_index > noise_table_size - 1) noise_index = 0;
    const vecco<double, 3> q(x, y, 0.0);
    const double len = q.length();
    // When both values are zero, the whole length m goes along x.
    if (len == 0.0) return vecco<double, 3>(m, 0, 0);
    return q * m / len;
}
