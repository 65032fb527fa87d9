// The motion record of one sprite: position, velocity, radius, facing, the state before
// the last sprite update and the sway push. Owned by its sprite through ref<particle> and
// shared with the sprite's soundable; main thread only.
#pragma once

#include "lua.hpp"
#include "util/tracer.h"
#include "util/vecco.h"

class particle {
  public:
    TRACER_STRUCT(particle);

    vecco<double, 3> p;
    vecco<double, 3> v;
    double radius = 1.0;
    double face_angle = 0;
    vecco<double, 3> prev_p;
    double prev_face_angle = 0;
    vecco<double, 3> sway_f;

    // Own frame to area: w = R(face_angle) w + p, R turning about +z.
    void transform(vecco<double, 3>& w) const;
    void prev_transform(vecco<double, 3>& w) const;
    // Area to own frame: w = R(-face_angle) (w - p).
    void inverse_transform(vecco<double, 3>& w) const;
    void rotate(vecco<double, 3>& w) const;
};

// Turns w about the +z axis by angle (from +x toward +y).
void turn_about_z(vecco<double, 3>& w, double angle);

// Pushes a new table with p, v, radius, face_angle, prev_p and sway_f.
void luahelp_particle_to_table(lua_State* L, const particle* body);
// Reads the table on top of the stack into the particle; every missing field becomes 0.
// prev_face_angle is left as it is.
void luahelp_table_to_particle(lua_State* L, particle* body);
