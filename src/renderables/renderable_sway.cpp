/*
 * Wraps a base renderable and draws it translated by the spring's position, which update advances
 * from the body; render and the box use the same shift.
 */
#include "renderables/renderable_sway.h"

#include <GL/glew.h>

#include "util/luahelp.h"
#include "util/to_int.h"

renderable_sway::renderable_sway() = default;

void renderable_sway::lua_init(lua_State* L) {
    base = generate_renderable_from_table(L, "base");
    // The spring runs even without a base, so it is set up whatever happened above.
    const int seed = to_int_clamped(luahelp_table_getnumber(L, "seed", 1));
    sim.lua_init(L, seed);
}

void renderable_sway::update(particle* body, double dt) {
    sim.update(body, dt);
}

void renderable_sway::render(particle* body, rstate& rs) {
    if (!base) return;
    glPushMatrix();
    glTranslated(sim.position[0], sim.position[1], sim.position[2]);
    base->render(body, rs);
    glPopMatrix();
}

// The base's box moves by the current shift; without a base the box is left as passed.
void renderable_sway::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    if (!base) return;
    base->compute_bounding_box(min, max);
    min += sim.position;
    max += sim.position;
}
