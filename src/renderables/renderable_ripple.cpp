/*
 * Keeps a pool of ripple quads that update moves, fades and spawns, and that render stamps into
 * the stencil buffer. update ages every ripple, drops those whose alpha reached zero, then, while
 * the body is fast enough, spends a timer in steps of period on new ones. init_ripple places each
 * new ripple and ages it to its spawn moment. The pool stays sorted by alpha, the order render
 * draws it in.
 */
#include "renderables/renderable_ripple.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "render/sky_stencil.h"
#include "renderables/kind_texture.h"
#include "util/object_seed.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rmatrix.h"
#include "util/to_int.h"
#include "util/particle.h"

renderable_ripple::renderable_ripple() = default;

void renderable_ripple::lua_init(lua_State* L) {
    const std::string name = luahelp_table_getstring(L, "texture", "");
    texture = loader ? loader->load_texture(name, false) : ref<::texture>();
    if (!holds_texture(texture)) texture = ref<::texture>();
    rn.seed(static_cast<unsigned long>(draw_object_seed()));
    ripple_z = luahelp_table_getnumber(L, "ripple_z", -0.05);
    const double rate = luahelp_table_getnumber(L, "ripple_rate", 10);
    // The rate is ripples per second: 10 gives a period of 0.1 s, and a rate of 0 gives an
    // infinite period and so no ripples.
    period = 1 / rate;
    // A negative rate would spawn without end each update; it spawns nothing instead.
    if (!(period >= 0)) {
        log_report('!', "renderable ripple lua init warning: ripple rate ", rate,
                   " is negative, no ripples");
        period = INFINITY;
    }
    ripple_size = luahelp_table_getnumber(L, "ripple_size", 0.75);
    ripple_size_rate = luahelp_table_getnumber(L, "ripple_size_rate", 1.25);
    ripple_stretch = luahelp_table_getnumber(L, "ripple_stretch", 0.5);
    ripple_rotate_flag = luahelp_table_getboolean(L, "ripple_rotate_flag", true);
    ripple_alpha = luahelp_table_getnumber(L, "ripple_alpha", 0.5);
    ripple_alpha_rate = luahelp_table_getnumber(L, "ripple_alpha_rate", -1);
    fade_in_rate = luahelp_table_getnumber(L, "fade_in_rate", 15);
    max_ripples = to_int_clamped(luahelp_table_getnumber(L, "max_ripples", 10));
    // A negative count means no limit; the limit is a cap instead, as is a huge count.
    if (max_ripples < 0 || max_ripples > max_ripples_cap) {
        log_report('!', "renderable ripple lua init warning: max ripples ", max_ripples,
                   " capped at ", max_ripples_cap);
        max_ripples = max_ripples_cap;
    }
    min_speed = luahelp_table_getnumber(L, "min_speed", 5);
    timer = 0;
}

void renderable_ripple::init_ripple(ripple& r, particle* body, double u, double age) {
    const vecco<double, 3>& v = body->v;
    // Ripples stretch along the motion with speed, up to 1 + ripple_stretch at 15 units per second
    // or more: 1.5 with the default stretch.
    const double k = 1 + ripple_stretch * std::min(v.length() / 15, 1.0);
    const double size = ripple_size * (rn.get() * 0.5 + 0.75);
    const float l = static_cast<float>(size), lk = static_cast<float>(size * k);
    const float local[4][3] = {{-lk, -l, 0}, {lk, -l, 0}, {lk, l, 0}, {-lk, l, 0}};
    const double speed = ripple_size_rate * (rn.get() * 0.5 + 0.75);
    vecco<double, 3> d(v[0], v[1], 0);
    if (d.length() == 0)
        d = vecco<double, 3>(1, 0, 0);
    else
        d /= d.length();
    rmatrix turn;
    turn.build_rotation(vecco<double, 3>(0, 0, 1), std::atan2(d[1], d[0]));
    // The centre lies size ahead of a point u of the way from p back to prev_p: u 0 is the current
    // position, u 1 the previous one.
    const double cx = size * d[0] + u * body->prev_p[0] + (1 - u) * body->p[0];
    const double cy = size * d[1] + u * body->prev_p[1] + (1 - u) * body->p[1];
    for (int c = 0; c < 4; ++c) {
        vecco<float, 3> corner(local[c][0], local[c][1], local[c][2]);
        // Each corner moves outward from the centre at speed, so the quad grows, and it also
        // drifts with a quarter of the body's horizontal velocity.
        vecco<float, 3> velocity = corner;
        safe_normalize(velocity);
        velocity *= static_cast<float>(speed);
        if (ripple_rotate_flag) {
            turn.apply(corner);
            turn.apply(velocity);
        }
        r.corners[c][0] = static_cast<float>(corner[0] + cx);
        r.corners[c][1] = static_cast<float>(corner[1] + cy);
        r.corners[c][2] = static_cast<float>(ripple_z);
        r.velocities[c][0] = static_cast<float>(velocity[0] + 0.25 * v[0]);
        r.velocities[c][1] = static_cast<float>(velocity[1] + 0.25 * v[1]);
        r.velocities[c][2] = velocity[2];
    }
    r.alpha = ripple_alpha * (rn.get() * 0.2 + 0.9);
    r.alpha_rate = ripple_alpha_rate * (rn.get() * 0.2 + 0.9);
    r.fade = 0;
    // Advancing alpha and corners by age makes a ripple spawned partway through the frame as old
    // as it should be; fade is not aged and starts from 0.
    r.alpha += r.alpha_rate * age;
    const float step = static_cast<float>(age);
    for (int c = 0; c < 4; ++c)
        for (int a = 0; a < 3; ++a) r.corners[c][a] += r.velocities[c][a] * step;
}

void renderable_ripple::update(particle* body, double dt) {
    const float step = static_cast<float>(dt);
    for (ripple& r : ripples) {
        for (int c = 0; c < 4; ++c)
            for (int a = 0; a < 3; ++a) r.corners[c][a] += r.velocities[c][a] * step;
        r.alpha += dt * r.alpha_rate;
        r.fade = std::min(r.fade + dt * fade_in_rate, 1.0);
    }
    // With alpha near 0.5 and rate -1 a ripple lives about half a second; with a non-negative rate
    // it never goes, and only max_ripples stops new ones.
    std::erase_if(ripples, [](const ripple& r) { return r.alpha <= 0; });
    if (!body) return;
    if (body->v.length() < min_speed) return;
    timer += dt;
    // At the cap the loop stops without spending the timer, so time keeps building and freed slots
    // refill in a burst.
    while (timer > period) {
        if (static_cast<int>(ripples.size()) >= max_ripples) break;
        timer -= period;
        // The draw u sets both where along the path the ripple starts and how long ago, u·dt.
        const double u = rn.get();
        ripples.emplace_back();
        init_ripple(ripples.back(), body, u, u * dt);
    }
    std::sort(ripples.begin(), ripples.end(),
              [](const ripple& a, const ripple& b) { return a.alpha < b.alpha; });
}

void renderable_ripple::render(particle*, rstate& rs) {
    if (rs.cur_pass != pass_opaque || !holds_texture(texture)) return;
    GLboolean found_depth_mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &found_depth_mask);
    begin_sky_stencil_marking();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
    glBegin(GL_QUADS);
    for (const ripple& r : ripples) {
        glColor4f(1, 1, 1, static_cast<float>(r.alpha * r.fade));
        glTexCoord2f(0, 1);
        glVertex3fv(r.corners[3]);
        glTexCoord2f(1, 1);
        glVertex3fv(r.corners[2]);
        glTexCoord2f(1, 0);
        glVertex3fv(r.corners[1]);
        glTexCoord2f(0, 0);
        glVertex3fv(r.corners[0]);
    }
    glEnd();
    // After marking, the state is set to fixed values: texture, blending and colour material off,
    // alpha test passing above 0, depth writes as read before, all colour channels on, stencil
    // always passing with reference 1, white.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    glAlphaFunc(GL_GREATER, 0);
    glDepthMask(found_depth_mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_ALWAYS, 1, 1);
    glColor4f(1, 1, 1, 1);
}

// The box passed in is only grown, never reset, so with no ripples it is unchanged.
void renderable_ripple::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    for (const ripple& r : ripples)
        for (const float* c : r.corners)
            for (int a = 0; a < 2; ++a) {
                if (c[a] < min[a]) min[a] = c[a];
                if (c[a] > max[a]) max[a] = c[a];
            }
}
