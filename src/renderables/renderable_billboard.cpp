/*
 * Wraps a base renderable: update and the bounding box pass straight through, and render draws the
 * base under the render state's alignment matrix.
 */
#include "renderables/renderable_billboard.h"

#include <GL/glew.h>

#include "render/rstate.h"
#include "util/luahelp.h"

renderable_billboard::renderable_billboard() = default;

void renderable_billboard::lua_init(lua_State* L) {
    base = generate_renderable_from_table(L, "base");
}

void renderable_billboard::update(particle* body, double dt) {
    if (base) base->update(body, dt);
}

void renderable_billboard::render(particle* body, rstate& rs) {
    if (!base) return;
    // Push and pop keep the alignment from reaching whatever is drawn after the base.
    glPushMatrix();
    glMultMatrixd(rs.align.m);
    base->render(body, rs);
    glPopMatrix();
}

void renderable_billboard::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (base) base->compute_bounding_box(min, max);
}
