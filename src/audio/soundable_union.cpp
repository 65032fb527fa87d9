/*
 * Builds its children from the init table's `soundables` array and skips any that fail. Each
 * update hands every child the union's particle and position before updating it, so all children
 * follow the one source.
 */
#include "audio/soundable_union.h"

#include "util/log.h"

void soundable_union::lua_init(lua_State* L) {
    lua_getfield(L, -1, "soundables");
    // The length is read again before every element: building one may run script code.
    for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        ref<soundable> child = generate_soundable(L);
        // A skipped element leaves no gap, so later children shift down while the warning keeps
        // the script's index.
        if (child)
            children.push_back(child);
        else
            log_report('!', "soundable union init warning: couldn't initialize element ", i,
                       ", skipping");
        // Pops the element pushed by lua_rawgeti; the pop after the loop removes the `soundables`
        // field.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void soundable_union::update(const sstate& listener, double dt) {
    for (ref<soundable>& child : children) {
        child->set_particle(body);
        child->set_position(position);
        child->update(listener, dt);
    }
}

bool soundable_union::is_finished() {
    for (ref<soundable>& child : children)
        if (!child->is_finished()) return false;
    return true;
}
