#include "render/trans.h"

#include <string>

#include "util/log.h"
#include "util/luahelp.h"

ref<trans> generate_trans(lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate trans fatal: not a table");
        return ref<trans>();
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    // Only the plain kind exists so far; the moving kinds read as unknown words until built.
    if (word != "none") {
        log_report('*', "generate trans fatal: unknown type ``", word, "''");
        return ref<trans>();
    }
    ref<trans> result = mkref(new trans);
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}
