/*
 * Moves points between a particle's own frame and the area by a turn about z plus a shift, in the
 * current or previous pose. Also copies particle fields to and from a Lua table through the
 * luahelp helpers.
 */
#include "util/particle.h"

#include <cmath>

#include "util/luahelp.h"

// Written out rather than through a traced rmatrix: renderables transform points every
// frame, and this stays free of allocation.
void turn_about_z(vecco<double, 3>& w, double angle) {
    // A zero angle returns early and skips cos and sin; the result would be unchanged.
    if (angle == 0) return;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // The old x is kept because w[0] is overwritten before w[1] needs it. Example: (1, 0) turned
    // by pi/2 gives (0, 1), up to rounding.
    const double x = w[0];
    w[0] = x * c - w[1] * s;
    w[1] = x * s + w[1] * c;
}

void particle::transform(vecco<double, 3>& w) const {
    turn_about_z(w, face_angle);
    w += p;
}

void particle::prev_transform(vecco<double, 3>& w) const {
    turn_about_z(w, prev_face_angle);
    w += prev_p;
}

void particle::inverse_transform(vecco<double, 3>& w) const {
    // Shifting back first and then turning by minus the angle undoes transform's two steps in
    // reverse order.
    w -= p;
    turn_about_z(w, -face_angle);
}

// Turns only, with no shift, so it suits a direction rather than a point.
void particle::rotate(vecco<double, 3>& w) const {
    turn_about_z(w, face_angle);
}

void luahelp_particle_to_table(lua_State* L, const particle* body) {
    lua_newtable(L);
    luahelp_table_setrpos(L, "p", body->p);
    luahelp_table_setrpos(L, "v", body->v);
    luahelp_table_setnumber(L, "radius", body->radius);
    luahelp_table_setnumber(L, "face_angle", body->face_angle);
    luahelp_table_setrpos(L, "prev_p", body->prev_p);
    luahelp_table_setrpos(L, "sway_f", body->sway_f);
}

void luahelp_table_to_particle(lua_State* L, particle* body) {
    // zero is the fallback passed for each vector field the table lacks.
    const vecco<double, 3> zero;
    body->p = luahelp_table_getrpos(L, "p", zero);
    body->v = luahelp_table_getrpos(L, "v", zero);
    body->radius = luahelp_table_getnumber(L, "radius", 0);
    body->face_angle = luahelp_table_getnumber(L, "face_angle", 0);
    body->prev_p = luahelp_table_getrpos(L, "prev_p", zero);
    body->sway_f = luahelp_table_getrpos(L, "sway_f", zero);
}
