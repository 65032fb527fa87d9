#include "nisk/renderable.h"

#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

void renderable::lua_init(lua_State*) {}

void renderable::control(const std::map<std::string, std::string>&) {}

void renderable::update(double) {}

void renderable::render() {}

vecco<double, 3> renderable::compute_size() {
    return vecco<double, 3>();
}

namespace {

// Built on first use, so kinds registering from other files' static initialisers never
// meet an unconstructed table.
std::map<std::string, renderable_maker>& renderable_kinds() {
    static std::map<std::string, renderable_maker> kinds;
    return kinds;
}

}  // namespace

bool register_renderable_kind(const char* word, renderable_maker maker) {
    renderable_kinds().emplace(word, maker);
    return true;
}

ref<renderable> generate_renderable(element* owner, lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate renderable fatal: not a table");
        return ref<renderable>();
    }
    // The union and grid kinds describe their cells inside their own tables.
    luahelp_nesting depth("generate renderable");
    if (depth.too_deep()) return ref<renderable>();
    // Each level of description pushes values: make room, since a C function is only
    // promised LUA_MINSTACK slots in all.
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        log_report('*', "generate renderable fatal: out of Lua stack space");
        return ref<renderable>();
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    renderable* made = nullptr;
    if (word == "none") {
        made = new renderable;
    } else {
        const auto kind = renderable_kinds().find(word);
        if (kind == renderable_kinds().end()) {
            log_report('*', "generate renderable fatal: unknown type ``", word, "''");
            return ref<renderable>();
        }
        made = kind->second();
    }
    ref<renderable> result = mkref(made);
    result->init(owner);
    result->lua_init(L);
    return result;
}

ref<renderable> generate_renderable_from_table(element* owner, lua_State* L,
                                               const std::string& key) {
    if (!lua_istable(L, -1)) return generate_renderable(owner, L);
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, -2);
    ref<renderable> result = generate_renderable(owner, L);
    lua_pop(L, 1);
    return result;
}

}  // namespace nisk
