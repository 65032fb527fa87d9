/*
 * Guards each nested description level against running out of Lua stack, and names the caller in
 * the report.
 */
#include "nisk/kind_registry.h"

#include "util/log.h"

namespace nisk {

bool description_stack_room(lua_State* L, const char* who) {
    if (lua_checkstack(L, LUA_MINSTACK)) return true;
    log_report('*', who, " fatal: out of Lua stack space");
    return false;
}

}  // namespace nisk
