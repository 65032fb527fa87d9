/*
 * Builds a UI sound from a Lua description table, loading its sample through the global loader,
 * and hands the stored sample, rate, volume and pan to the global mixer each time it is played.
 */
#include "nisk/sound.h"

#include "audio/ridaz_mixer.h"
#include "util/loader.h"
#include "util/luahelp.h"

namespace nisk {

void sound::lua_init(lua_State* L) {
    const std::string name = luahelp_table_getstring(L, "sample", "");
    if (loader) sample = loader->load_sample(name);
    rate = luahelp_table_getnumber(L, "rate", 1.0);
    volume = luahelp_table_getnumber(L, "volume", 0.1);
    pan = luahelp_table_getnumber(L, "pan", 0.5);
}

void sound::play() {
    if (mixer) mixer->play(sample, rate, volume, pan);
}

ref<sound> generate_sound_from_table(lua_State* L, const char* key) {
    ref<sound> made;
    if (!lua_istable(L, -1)) return made;
    lua_getfield(L, -1, key);
    if (lua_istable(L, -1)) {
        made = mkref(new sound);
        made->lua_init(L);
    }
    // Pops only the field that lua_getfield pushed; the early return above pushed nothing, so it
    // pops nothing.
    lua_pop(L, 1);
    return made;
}

}  // namespace nisk
