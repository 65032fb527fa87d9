/*
 * Repeats a sound: each update counts counter down by the time step and, once it falls below zero,
 * plays one drawn variant, scales delay, rate and volume by their mutate factors and restarts
 * counter at a swung delay; a positive max_count at init limits the number of sounds.
 */
#include "audio/soundable_repeat.h"

#include <cmath>

#include "util/luahelp.h"

void soundable_repeat::lua_init(lua_State* L) {
    sound_name = luahelp_table_getstring(L, "sound_name", "");
    delay = luahelp_table_getnumber(L, "delay", 0.25);
    rate = luahelp_table_getnumber(L, "rate", 1.0);
    volume = luahelp_table_getnumber(L, "volume", 1.0);
    delay_swing = luahelp_table_getnumber(L, "delay_swing", 0.0);
    rate_swing = luahelp_table_getnumber(L, "rate_swing", 0.0);
    volume_swing = luahelp_table_getnumber(L, "volume_swing", 0.0);
    delay_mutate = luahelp_table_getnumber(L, "delay_mutate", 1.0);
    rate_mutate = luahelp_table_getnumber(L, "rate_mutate", 1.0);
    volume_mutate = luahelp_table_getnumber(L, "volume_mutate", 1.0);
    set_count = soundable_int(L, "set_count", 0);
    max_count = soundable_int(L, "max_count", 0);
    counted = max_count > 0;
    // The default draws from the generator only when the key is absent.
    lua_getfield(L, -1, "init_counter");
    const bool given = lua_isnumber(L, -1);
    lua_pop(L, 1);
    // Without init_counter the first sound falls at a random point within the first delay.
    counter = given ? luahelp_table_getnumber(L, "init_counter", 0.0) : rng.get() * delay;
}

void soundable_repeat::update(const sstate& listener, double dt) {
    // counted is fixed at init; when uncounted, max_count stays 0 and the sounds never stop.
    if (counted && max_count <= 0) return;
    counter -= dt;
    if (counter >= 0) return;
    const std::string name = choose_set_sample(sound_name, set_count);
    const double r = swing(rate, rate_swing);
    const double v = swing(volume, volume_swing);
    play(listener, name, r, v, 0.5);
    delay *= delay_mutate;
    rate *= rate_mutate;
    volume *= volume_mutate;
    // Mutation may overflow over many sounds; the soundable then goes on as at rest.
    if (!std::isfinite(delay)) delay = 0;
    if (!std::isfinite(rate)) rate = 0;
    if (!std::isfinite(volume)) volume = 0;
    // counter is replaced, not added to, so overshoot is dropped: counter -0.1 with delay 0.25 and
    // no swing gives 0.25.
    counter = swing(delay, delay_swing);
    if (!std::isfinite(counter)) counter = 0;
    if (counted) --max_count;
}

bool soundable_repeat::is_finished() {
    return counted && max_count <= 0 && is_voice_done();
}
