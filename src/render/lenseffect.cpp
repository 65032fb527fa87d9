#include "render/lenseffect.h"

#include <string>

#include "util/log.h"
#include "util/luahelp.h"

ref<lenseffect> generate_lenseffect(lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate lenseffect fatal: not a table");
        return ref<lenseffect>();
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    // Only the plain kind exists so far; the drawing kinds read as unknown words until built.
    if (word != "none") {
        log_report('*', "generate lenseffect fatal: unknown type ``", word, "''");
        return ref<lenseffect>();
    }
    ref<lenseffect> result = mkref(new lenseffect);
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}

bool lenseffect_ref_comparator(const ref<lenseffect>& a, const ref<lenseffect>& b) {
    return a->z_order() < b->z_order();
}
