#include "util/description_level.h"

#include "util/log.h"

namespace {

int open_levels = 0;

}  // namespace

description_level::description_level(lua_State* L, const char* who) {
    if (open_levels >= description_max_depth) {
        log_report('*', who, " fatal: description tables nested deeper than ",
                   description_max_depth, ", skipping");
        return;
    }
    counted = true;
    ++open_levels;
    // Lua promises a C call only LUA_MINSTACK slots; each level pushes a few.
    room = lua_checkstack(L, LUA_MINSTACK) != 0;
    if (!room) log_report('*', who, " fatal: out of Lua stack space");
}

description_level::~description_level() {
    if (counted) --open_levels;
}
