#include "util/description_level.h"

#include <algorithm>
#include <vector>

#include "util/log.h"

namespace {

// The tables of the open levels, outermost first (null for a level whose top is no table).
std::vector<const void*> open_path;
// Tables built since the outermost level opened, and whether the bound was reported.
int tables_built = 0;
bool size_reported = false;

bool on_path(const void* table) {
    return table && std::find(open_path.begin(), open_path.end(), table) != open_path.end();
}

}  // namespace

description_level::description_level(lua_State* L, const char* who) {
    if (open_path.empty()) {
        tables_built = 0;
        size_reported = false;
    }
    const void* table = lua_gettop(L) > 0 && lua_istable(L, -1) ? lua_topointer(L, -1) : nullptr;
    if (on_path(table)) {
        log_report('*', who, " fatal: description contains itself, skipping");
        return;
    }
    if (int(open_path.size()) >= description_max_depth) {
        log_report('*', who, " fatal: description tables nested deeper than ",
                   description_max_depth, ", skipping");
        return;
    }
    if (tables_built >= description_max_tables) {
        // One line for the whole description: every later table is refused the same way.
        if (!size_reported)
            log_report('*', who, " fatal: description holds more than ", description_max_tables,
                       " tables, skipping the rest");
        size_reported = true;
        return;
    }
    counted = true;
    ++tables_built;
    open_path.push_back(table);
    // Lua promises a C call only LUA_MINSTACK slots; each level pushes a few.
    room = lua_checkstack(L, LUA_MINSTACK) != 0;
    if (!room) log_report('*', who, " fatal: out of Lua stack space");
}

description_level::~description_level() {
    if (counted) open_path.pop_back();
}
