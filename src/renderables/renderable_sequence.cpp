/*
 * Reads a list of show and wait steps, then walks it from update. Each update first updates the
 * shown child, then carries out one step once the wait timer has run out.
 */
#include "renderables/renderable_sequence.h"

#include "renderables/bounding_box.h"
#include "util/log.h"
#include "util/luahelp.h"

renderable_sequence::renderable_sequence() = default;

void renderable_sequence::lua_init(lua_State* L) {
    noloop_flag = luahelp_table_getboolean(L, "noloop_flag", false);
    cur_step = 0;
    step_timer = 0;
    lua_getfield(L, -1, "steps");
    for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
            ref<renderable> child = generate_renderable(L);
            if (child) {
                steps.push_back({show_step, child, 0});
                // The first child that loads is shown at once, so something draws before the first
                // update.
                if (!shown) shown = child;
            } else {
                log_report('!', "renderable sequence init warning: couldn't initialize step ", i,
                           ", skipping");
            }
        } else if (lua_isnumber(L, -1)) {  // numbers and numeric strings
            steps.push_back({wait_step, ref<renderable>(), lua_tonumber(L, -1)});
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// With steps {A, 0.5, B} and dt 0.1: the first update shows A, the second starts the wait, about
// five updates later B shows, and without noloop_flag cur_step returns to 0.
void renderable_sequence::update(particle* body, double dt) {
    if (shown) shown->update(body, dt);
    const int count = static_cast<int>(steps.size());
    if (cur_step >= count) return;
    if (step_timer >= 0) step_timer -= dt;
    if (step_timer > 0) return;
    const step& s = steps[cur_step];
    if (s.kind == wait_step)
        step_timer = s.time;
    else
        shown = s.child;
    ++cur_step;
    if (cur_step >= count && !noloop_flag) cur_step = 0;
}

void renderable_sequence::render(particle* body, rstate& rs) {
    if (shown) shown->render(body, rs);
}

void renderable_sequence::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    box_set_inverted(min, max);
    for (step& s : steps)
        if (s.kind == show_step) box_include_child(*s.child, min, max);
}
