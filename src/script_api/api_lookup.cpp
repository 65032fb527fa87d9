/*
 * Gives scripts the world unless its deletion is pending, and areas by name; is_script_area
 * matches by pointer, not name.
 */
#include "script_api/api_lookup.h"

namespace game {

world* script_world() {
    return (cur_world && !cur_world->is_delete_requested()) ? cur_world : nullptr;
}

ref<area> script_find_area(const std::string& name) {
    world* w = script_world();
    return w ? w->find_area(name) : ref<area>();
}

bool is_script_area(const ref<area>& a) {
    return a && script_find_area(a->name).get() == a.get();
}

}  // namespace game
