/*
 * Builds its children from the "renderables" array of the description table, then fans update,
 * render and the bounding box out to each child in array order. An element that fails to build is
 * reported and dropped, so later children move down one place and every stored handle holds an
 * object.
 */
#include "renderables/renderable_union.h"

#include "renderables/bounding_box.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_union::renderable_union() = default;

void renderable_union::lua_init(lua_State* L) {
    lua_getfield(L, -1, "renderables");
    // The length is read again before every element: building one may run script code.
    for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        ref<renderable> child = generate_renderable(L);
        if (child)
            renderables.push_back(child);
        else
            log_report('!', "renderable union init warning: couldn't initialize element ", i,
                       ", skipping");
        // The element is popped whether or not it built, so the array is back on top for the next
        // length read and lua_rawgeti.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void renderable_union::update(particle* body, double dt) {
    for (ref<renderable>& child : renderables) child->update(body, dt);
}

void renderable_union::render(particle* body, rstate& rs) {
    for (ref<renderable>& child : renderables) child->render(body, rs);
}

void renderable_union::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    // With no children the box is left as box_set_inverted set it.
    box_set_inverted(min, max);
    for (ref<renderable>& child : renderables) box_include_child(*child, min, max);
}
