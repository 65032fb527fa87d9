/*
 * Plays child soundables and pauses in order: tables in "steps" become children through
 * generate_soundable, numbers become pauses, other entries are skipped. Each update runs the
 * current child at the sequence's particle and position, then, once countdown reaches zero, takes
 * one step.
 */
#include "audio/soundable_sequence.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"

void soundable_sequence::lua_init(lua_State* L) {
    noloop = luahelp_table_getboolean(L, "noloop_flag", false);
    index = 0;
    countdown = 0;
    lua_getfield(L, -1, "steps");
    for (int i = 1; lua_istable(L, -1) && i <= static_cast<int>(lua_objlen(L, -1)); ++i) {
        lua_rawgeti(L, -1, i);
        if (lua_istable(L, -1)) {
            ref<soundable> made = generate_soundable(L);
            if (made) {
                steps.push_back({0, made, 0});
                // The first child is current from the first update, before its step is taken.
                if (!current) current = made;
            } else {
                log_report('!', "soundable sequence init warning: couldn't initialize step ", i,
                           ", skipping");
            }
        } else if (lua_type(L, -1) == LUA_TNUMBER) {
            const double pause = lua_tonumber(L, -1);
            // A pause that is not finite holds for no time rather than for ever.
            steps.push_back({1, ref<soundable>(), std::isfinite(pause) ? pause : 0});
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void soundable_sequence::update(const sstate& listener, double dt) {
    if (current) {
        current->set_particle(body);
        current->set_position(position);
        current->update(listener, dt);
    }
    const int count = static_cast<int>(steps.size());
    if (index >= count) return;
    // A pause of 0.5 at dt 0.2 runs 0.3, 0.1, -0.1, and the next step is taken on the third
    // update.
    if (countdown >= 0) countdown -= dt;
    if (countdown <= 0) {
        const step& taken = steps[index];
        if (taken.kind == 1)
            countdown = taken.time;
        else
            current = taken.sound;
        ++index;
    }
    // With noloop the index stays at the end, which is_finished tests.
    if (index >= count && !noloop) index = 0;
}

bool soundable_sequence::is_finished() {
    return noloop && index >= static_cast<int>(steps.size());
}
