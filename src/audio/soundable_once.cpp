/*
 * Plays one sound once pre_delay has been counted down by the update time steps; played is set
 * even when no voice started, so it never retries.
 */
#include "audio/soundable_once.h"

#include "util/luahelp.h"

void soundable_once::lua_init(lua_State* L) {
    sound_name = luahelp_table_getstring(L, "sound_name", "");
    rate = luahelp_table_getnumber(L, "rate", 1.0);
    volume = luahelp_table_getnumber(L, "volume", 1.0);
    rate_swing = luahelp_table_getnumber(L, "rate_swing", 0.0);
    volume_swing = luahelp_table_getnumber(L, "volume_swing", 0.0);
    set_count = soundable_int(L, "set_count", 0);
    pre_delay = luahelp_table_getnumber(L, "pre_delay", 0.0);
}

void soundable_once::update(const sstate& listener, double dt) {
    if (played) return;
    // A pre_delay of 0.1 at dt 0.06 leaves 0.04, then -0.02, and the third update plays.
    if (pre_delay > 0) {
        pre_delay -= dt;
        return;
    }
    const std::string name = choose_set_sample(sound_name, set_count);
    const double r = swing(rate, rate_swing);
    const double v = swing(volume, volume_swing);
    play(listener, name, r, v, 0.5);
    played = true;
}

bool soundable_once::is_finished() {
    return played && is_voice_done();
}
