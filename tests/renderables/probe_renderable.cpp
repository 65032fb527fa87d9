/*
 * Implements the "test_probe" kind and registers it with the factory. lua_init reads its fields
 * once, with defaults for any that are missing. update and render only append records, so a test
 * can read back the order, time steps, passes and bodies its composite parent handed it.
 */
#include "probe_renderable.h"

#include <GL/glew.h>

#include "render/rstate.h"
#include "util/luahelp.h"

namespace {

const kind_entry<renderable> probe_kinds[] = {
    {"test_probe", make_kind<renderable, renderable_test_probe>},
};

}  // namespace

void use_test_probe_kind() {
    set_test_renderable_kinds(probe_kinds, kind_count(probe_kinds));
}

void renderable_test_probe::lua_init(lua_State* L) {
    id = static_cast<int>(luahelp_table_getnumber(L, "id", 0));
    box_min = luahelp_table_getrpos(L, "min", {0, 0, 0});
    box_max = luahelp_table_getrpos(L, "max", {0, 0, 0});
    quad = luahelp_table_getboolean(L, "quad", false);
    colour[0] = static_cast<float>(luahelp_table_getnumber(L, "r", 1));
    colour[1] = static_cast<float>(luahelp_table_getnumber(L, "g", 1));
    colour[2] = static_cast<float>(luahelp_table_getnumber(L, "b", 1));
}

void renderable_test_probe::update(particle*, double dt) {
    updates.push_back(dt);
}

void renderable_test_probe::render(particle* body, rstate& rs) {
    // The modelview starts zeroed and is only filled in when the quad is drawn.
    render_call call{rs.cur_pass, body, {}};
    if (quad) glGetDoublev(GL_MODELVIEW_MATRIX, call.modelview);
    renders.push_back(call);
    if (!quad) return;
    // The quad is drawn unlit, in its flat colour. Afterwards the colour goes back to white and
    // lighting comes back on, so the GL state is left as it was found.
    glDisable(GL_LIGHTING);
    glColor3fv(colour);
    glBegin(GL_QUADS);
    glVertex3d(-0.5, -0.5, 0);
    glVertex3d(0.5, -0.5, 0);
    glVertex3d(0.5, 0.5, 0);
    glVertex3d(-0.5, 0.5, 0);
    glEnd();
    glColor4f(1, 1, 1, 1);
    glEnable(GL_LIGHTING);
}

void renderable_test_probe::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    min = box_min;
    max = box_max;
}

renderable_test_probe* as_probe(const ref<renderable>& r) {
    return dynamic_cast<renderable_test_probe*>(r.get());
}
