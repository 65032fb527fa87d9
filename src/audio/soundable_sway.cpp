/*
 * Steps the embedded spring by the particle each update and plays a sway sample when the spring's
 * first velocity component changes sign, or when nothing has sounded since it last went quiet.
 */
#include "audio/soundable_sway.h"

#include <cmath>

#include "util/luahelp.h"
#include "util/particle.h"

void soundable_sway::lua_init(lua_State* L) {
    variation = soundable_int(L, "variation", 0);
    sound_name = luahelp_table_getstring(L, "sound_name", "");
    volume_factor = luahelp_table_getnumber(L, "volume_factor", 1.0);
    spring.lua_init(L, soundable_int(L, "seed", 1));
}

void soundable_sway::update(const sstate& listener, double dt) {
    const double u = spring.velocity[0];
    spring.update(body.get(), dt);
    const double w = spring.velocity[0];
    // NaN counts as no turn, so a broken spring stays silent.
    if (!(u * w < 0) && sounded) return;
    // An acceleration of 50 with volume_factor 1 gives 0.5. An acceleration of 250 clamps to 1.
    double loud = spring.acceleration.length() * volume_factor / 100;
    if (loud > 1) loud = 1;
    // A push too weak to hear resets sounded, so the next loud push sounds even without a turn.
    if (!(loud > 0.025)) {
        sounded = false;
        return;
    }
    const double r = rate_rng.get();
    group_play(listener, "sway", choose_set_sample(sound_name, variation), 1 + 0.1 * r, loud, 0.5);
    sounded = true;
}
