/*
 * Simulates a pool of flames on the CPU. lua_init sizes the pool and the corner array once. Each
 * update sorts the pool, re-emits dead flames while emission credit lasts and ages the rest.
 * render turns the live flames into coloured quads drawn in one call. A re-emitted flame goes
 * through reset_flame and then update_flame within the same update. Every flame starts dead, so
 * nothing shows until credit builds up.
 */
#include "renderables/renderable_fire.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "util/particle.h"

namespace {

// A pool never holds more flames than this.
constexpr int max_fire_flames = 100000;

}  // namespace

renderable_fire::renderable_fire()
    : emit_radius(1, 1), base_color(0.5f, 0.25f, 0.15f, 1), rn_color(0.5f, 0.25f, 0.15f, 0) {}

void renderable_fire::lua_init(lua_State* L) {
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    physics_flag = luahelp_table_getboolean(L, "physics_flag", false);
    const double wanted = luahelp_table_getnumber(L, "num_flames", 100);
    num_flames = to_int_clamped(wanted, 0, max_fire_flames);
    // Only requests above the cap are reported: 250000 gives 100000 and a warning.
    if (wanted > max_fire_flames)
        log_report('!', "renderable fire lua init warning: ", wanted, " flames capped at ",
                   max_fire_flames);
    flames.assign(static_cast<std::size_t>(num_flames), flame());
    // Four corners for each flame, so fill_corners never has to grow the array.
    corners.resize(flames.size() * 4);
    emit_credit = 0;
    emit_rate = luahelp_table_getnumber(L, "emit_rate", 15);
    const double radius = luahelp_table_getnumber(L, "emit_radius", 1);
    // A single number gives both axes the same extent; a pair sets them separately.
    emit_radius = luahelp_table_getrloc(L, "emit_radius", vecco<double, 2>(radius, radius));
    rise_rate = luahelp_table_getnumber(L, "rise_rate", 2.5);
    rise_accel = luahelp_table_getnumber(L, "rise_accel", 0);
    spread_rate = luahelp_table_getnumber(L, "spread_rate", 0);
    tip_flag = luahelp_table_getboolean(L, "tip_flag", false);
    forward_flag = luahelp_table_getboolean(L, "forward_flag", false);
    billboard_flag = luahelp_table_getboolean(L, "billboard_flag", false);
    puff_flag = luahelp_table_getboolean(L, "puff_flag", false);
    // With puff_flag, the fire emits num_flames flames in all and then stops.
    puff_left = num_flames;
    true_alpha_flag = luahelp_table_getboolean(L, "true_alpha_flag", false);
    center_radius_length = luahelp_table_getnumber(L, "center_radius_length", 1.25);
    init_offset = luahelp_table_getrpos(L, "init_offset", vecco<double, 3>(0, 0, 0));
    init_velocity = luahelp_table_getrpos(L, "init_velocity", vecco<double, 3>(0, 0, 0));
    init_sink = luahelp_table_getnumber(L, "init_sink", 0);
    init_radius = luahelp_table_getnumber(L, "init_radius", 1);
    init_alpha = luahelp_table_getnumber(L, "init_alpha", 1);
    init_spread = luahelp_table_getnumber(L, "init_spread", 0);
    // The floors default to fractions of the starting values: init_alpha 1 gives min_alpha 0.25.
    min_alpha = luahelp_table_getnumber(L, "min_alpha", 0.25 * init_alpha);
    min_radius = luahelp_table_getnumber(L, "min_radius", 0.1 * init_radius);
    max_z = luahelp_table_getnumber(L, "max_z", 10);
    base_color = luahelp_table_getfcolor(L, "base_color", vecco<float, 4>(0.5f, 0.25f, 0.15f, 1));
    rn_color = luahelp_table_getfcolor(
        L, "rn_color", vecco<float, 4>(base_color[0], base_color[1], base_color[2], 0));
    alpha_factor = luahelp_table_getnumber(L, "alpha_factor", 0.95);
    radius_factor = luahelp_table_getnumber(L, "radius_factor", 0.95);
    grey_factor = luahelp_table_getnumber(L, "grey_factor", 0.95);
    const vecco<float, 4> grey_color =
        luahelp_table_getfcolor(L, "grey_color", vecco<float, 4>(1, 1, 1, 1));
    // Each step sets a channel to colour times g plus grey times (1 - g), moving it toward
    // grey_color. With g 0.95 and grey 1, a channel of 0.5 becomes 0.525.
    grey_add = grey_color * static_cast<float>(1 - grey_factor);
}

void renderable_fire::reset_flame(flame& f, const vecco<double, 3>& at) {
    // A draw of 0.75 with emit_radius 1 gives 0.25. y is drawn before x, and the order of draws
    // decides each flame's values for a given seed.
    double y = (2 * rn.get() - 1) * 0.5 * emit_radius[1];
    double x = (2 * rn.get() - 1) * 0.5 * emit_radius[0];
    // A non-zero spread keeps the point's direction but moves it onto the circle of radius
    // init_spread.
    if (init_spread != 0) {
        const double length = std::sqrt(x * x + y * y);
        // A point at the centre has no direction: it goes to (1, 0), whatever the spread.
        x = length != 0 ? x * init_spread / length : 1;
        y = length != 0 ? y * init_spread / length : 0;
    }
    const vecco<double, 3> offset(x, y, init_sink);
    const double distance = offset.length();
    f.p = at + offset + init_offset;
    // The size falls as the start moves away from the emitter. At distance 0, with a draw of 0 and
    // the defaults, r is 0.625. Past center_radius_length r turns negative, and the flame dies at
    // its first update whenever min_radius is positive.
    const double r = (0.25 * rn.get() + 0.5) * init_radius * (center_radius_length - distance);
    f.radius = vecco<double, 2>(r, r);
    // Drawn into locals so the order of draws is fixed; the last draw goes to red.
    const double u4 = rn.get(), u5 = rn.get(), u6 = rn.get();
    f.color = vecco<float, 4>(static_cast<float>(base_color[0] + u6 * rn_color[0]),
                              static_cast<float>(base_color[1] + u5 * rn_color[1]),
                              static_cast<float>(base_color[2] + u4 * rn_color[2]),
                              base_color[3] + rn_color[3]);
    f.alpha = init_alpha;
    f.step_time = 0;
    if (spread_rate == 0)
        f.v = vecco<double, 3>(0, 0, 0);
    else
        f.v =
            distance != 0 ? offset * (spread_rate / distance) : vecco<double, 3>(spread_rate, 0, 0);
    f.v[0] += init_velocity[0];
    f.v[1] += init_velocity[1];
    // rise_rate is subtracted, so rising means z decreasing. rise_accel below adds to this.
    f.v[2] = init_velocity[2] - rise_rate;
    f.dead_flag = false;
}

bool renderable_fire::update_flame(flame& f, double dt) {
    f.v[2] -= dt * rise_accel;
    f.p += f.v * dt;
    // Thirty steps per second of game time. After a dt of 0.1 step_time is 3, the loop runs twice,
    // and 1 is carried to the next update.
    f.step_time += 30 * dt;
    const float g = static_cast<float>(grey_factor);
    // Steps beyond a few seconds' worth change nothing that can still be seen; a huge or
    // infinite step must not spin here.
    f.step_time = std::min(f.step_time, 1000.0);
    while (f.step_time > 1) {
        f.alpha *= alpha_factor;
        f.radius *= radius_factor;
        for (int c = 0; c < 4; ++c) f.color[c] = f.color[c] * g + grey_add[c];
        f.step_time -= 1;
    }
    // Only radius[0] is checked; both radii start equal and shrink by the same factor.
    f.dead_flag = f.alpha < min_alpha || f.radius[0] < min_radius || f.p[2] > max_z;
    return f.dead_flag;
}

void renderable_fire::update(particle* body, double dt) {
    // Orders the pool, and with it the draw order, by alpha, brightest first. std::sort is not
    // stable, so flames with equal alpha may swap.
    std::sort(flames.begin(), flames.end(),
              [](const flame& a, const flame& b) { return a.alpha > b.alpha; });
    // Without physics_flag, or with no body, flames start at the origin of the current frame.
    const vecco<double, 3> at = physics_flag && body ? body->p : vecco<double, 3>(0, 0, 0);
    // emit_rate 15 with dt 0.1 adds 1.5: one flame is emitted and 0.5 is carried. Credit keeps
    // growing while no flame is dead, so several can be emitted in one update once some die.
    emit_credit += dt * emit_rate;
    for (flame& f : flames) {
        if (f.dead_flag && emit_credit >= 1) {
            reset_flame(f, at);
            // Aged by a random part of the tick so that flames emitted together do not move in
            // step.
            update_flame(f, rn.get() * dt);
            emit_credit -= 1;
            --puff_left;
        } else {
            update_flame(f, dt);
        }
        // Checked for each flame, so emission stops as soon as the count runs out, part way
        // through the pool.
        if (puff_flag && puff_left <= 0) {
            emit_rate = 0;
            emit_credit = 0;
        }
    }
}

void renderable_fire::render(particle*, rstate& rs) {
    // A fire draws nothing in the pick pass, so it can never be picked.
    if (rs.cur_pass == pass_pick) return;
    GLboolean found_depth_mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &found_depth_mask);
    // Depth writes off so the blended quads do not hide each other.
    glDepthMask(GL_FALSE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glNormal3f(0, 0, -1);
    draw_quad_corners(corners.data(), fill_corners(rs), {.colour = true});
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    glDepthMask(found_depth_mask);
    // Leaves the current colour white for whatever draws next.
    glColor4f(1, 1, 1, 1);
}

std::size_t renderable_fire::fill_corners(const rstate& rs) {
    corners.resize(flames.size() * 4);
    quad_corner* c = corners.data();
    for (const flame& f : flames) {
        if (f.dead_flag) continue;
        const float a = static_cast<float>(f.alpha);
        const vecco<float, 4> rgba =
            true_alpha_flag ? vecco<float, 4>(f.color[0], f.color[1], f.color[2], a) : f.color * a;
        auto corner = [&](double x, double y, double z) {
            *c++ = {{},
                    {rgba[0], rgba[1], rgba[2], rgba[3]},
                    {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)}};
        };
        const double x = f.p[0], y = f.p[1], z = f.p[2], w = f.radius[0], h = f.radius[1];
        // tip lays the quad flat in x and y, forward stands it in y and z, billboard faces the
        // camera, and the default stands it in x and z.
        if (tip_flag) {
            corner(x - w, y + h, z);
            corner(x + w, y + h, z);
            corner(x + w, y - h, z);
            corner(x - w, y - h, z);
        } else if (forward_flag) {
            corner(x, y - w, z + h);
            corner(x, y + w, z + h);
            corner(x, y + w, z - h);
            corner(x, y - w, z - h);
        } else if (billboard_flag) {
            // Turned to the camera: across its right axis, up its up axis.
            const vecco<double, 3> across = rs.right * w, up = rs.up * h;
            for (const vecco<double, 3>& p :
                 {f.p - across - up, f.p + across - up, f.p + across + up, f.p - across + up})
                corner(p[0], p[1], p[2]);
        } else {
            corner(x - w, y, z + h);
            corner(x + w, y, z + h);
            corner(x + w, y, z - h);
            corner(x - w, y, z - h);
        }
    }
    // Four corners for each live flame, packed from the start of the array.
    return static_cast<std::size_t>(c - corners.data());
}

void renderable_fire::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = vecco<double, 3>(-1, -1, -1);
    max = vecco<double, 3>(1, 1, 1);
}
