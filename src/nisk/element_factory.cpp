// The element factory: a registry of kinds by "type" word that each kind joins from its
// own file, so adding a kind never edits this one.
#include <cmath>
#include <map>

#include "nisk/context.h"
#include "nisk/element.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

namespace {

// Built on first use, so kinds registering from other files' static initialisers never
// meet an unconstructed table.
std::map<std::string, element_maker>& element_kinds() {
    static std::map<std::string, element_maker> kinds;
    return kinds;
}

}  // namespace

bool register_element_kind(const char* word, element_maker maker) {
    element_kinds().emplace(word, maker);
    return true;
}

ref<element> generate_element(nisk::context* c, const std::string& name,
                              const vecco<double, 3>& size, lua_State* L) {
    if (!c) {
        log_report('*', "generate element fatal: no parent context; name ", name);
        return ref<element>();
    }
    if (!lua_istable(L, -1)) {
        log_report('*', "generate element fatal: not a table; name ", name);
        return ref<element>();
    }
    // Kinds build child descriptions of their own; a table that holds itself ends here.
    luahelp_nesting depth("generate element");
    if (depth.too_deep()) return ref<element>();
    // Each level of description pushes values: make room, since a C function is only
    // promised LUA_MINSTACK slots in all.
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        log_report('*', "generate element fatal: out of Lua stack space");
        return ref<element>();
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    element* made = nullptr;
    if (word == "none") {
        made = new element;
    } else {
        const auto kind = element_kinds().find(word);
        if (kind == element_kinds().end()) {
            log_report('*', "generate element fatal: unknown type ``", word, "''");
            return ref<element>();
        }
        made = kind->second();
    }
    // From here a Lua error unwinding through the handle deletes the element.
    ref<element> result = mkref(made);
    result->init(c, name, size);
    result->lua_init(L);
    result->z_offset = luahelp_table_getnumber(L, "z_offset", 0.0);
    // A depth that is not a number would leave the layout and the depth order undefined.
    if (!std::isfinite(result->z_offset)) result->z_offset = 0.0;
    result->draggable = luahelp_table_getboolean(L, "draggable", false);
    return result;
}

}  // namespace nisk
