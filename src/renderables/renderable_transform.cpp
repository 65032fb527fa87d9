/*
 * Draws its base under a fixed 4×4 matrix read from the description, and maps the base's box
 * through the same matrix.
 */
#include "renderables/renderable_transform.h"

#include <GL/glew.h>

#include "renderables/bounding_box.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_transform::renderable_transform() = default;

// data is a list of four columns of four numbers, stored column by column as glMultMatrixd
// expects; the stack returns to its starting height on every exit.
bool renderable_transform::read_matrix(lua_State* L) {
    const int top = lua_gettop(L);
    bool complete = false;
    lua_getfield(L, -1, "transform");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "data");
        complete = lua_istable(L, -1);
        for (int c = 1; complete && c <= 4; ++c) {
            lua_rawgeti(L, -1, c);
            complete = lua_istable(L, -1);
            for (int r = 1; complete && r <= 4; ++r) {
                lua_rawgeti(L, -1, r);
                complete = lua_type(L, -1) == LUA_TNUMBER;
                if (complete) matrix.m[4 * (c - 1) + (r - 1)] = lua_tonumber(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return complete;
}

void renderable_transform::lua_init(lua_State* L) {
    base = generate_renderable_from_table(L, "base");
    // A partial read may already have written some entries, so the whole matrix is reset.
    if (!read_matrix(L)) {
        matrix.identity();
        log_line('*',
                 "renderable transform lua init fatal: transform.data is not four lists of four "
                 "numbers, using the identity");
    }
}

void renderable_transform::update(particle* body, double dt) {
    if (base) base->update(body, dt);
}

void renderable_transform::render(particle* body, rstate& rs) {
    if (!base) return;
    glPushMatrix();
    glMultMatrixd(matrix.m);
    base->render(body, rs);
    glPopMatrix();
}

void renderable_transform::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (base) base->compute_bounding_box(min, max);
    // Only the six axis points at the box's bounds are mapped: x from -1 to 1 and y from -2 to 2
    // give (±1, 0, 0), (0, ±2, 0) and (0, 0, 0) twice for a flat box.
    vecco<double, 3> points[6] = {{min[0], 0, 0}, {max[0], 0, 0}, {0, min[1], 0},
                                  {0, max[1], 0}, {0, 0, min[2]}, {0, 0, max[2]}};
    box_set_inverted(min, max);
    for (vecco<double, 3>& p : points) {
        matrix.apply(p);
        box_include_point(p, min, max);
    }
}
