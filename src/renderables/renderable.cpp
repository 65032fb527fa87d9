#include "renderables/renderable.h"

#include <map>

#include "renderables/renderable_kinds.h"
#include "util/log.h"
#include "util/luahelp.h"

void renderable::lua_init(lua_State*) {}

void renderable::update(particle*, double) {}

void renderable::render(particle*, rstate&) {}

void renderable::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}

double renderable::compute_bounding_radius() {
    vecco<double, 3> min, max;
    compute_bounding_box(min, max);
    const double a = min.length();
    const double b = max.length();
    return a > b ? a : b;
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

ref<renderable> generate_renderable(lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate renderable fatal: not a table");
        return ref<renderable>();
    }
    link_renderable_kinds();
    const std::string word = luahelp_table_getstring(L, "type", "");
    renderable* made = nullptr;
    if (word == "none") {
        made = new renderable;
    } else {
        const auto kind = renderable_kinds().find(word);
        if (kind == renderable_kinds().end()) {
            log_report('*', "generate renderable fatal: unknown renderable type ``", word, "''");
            return ref<renderable>();
        }
        made = kind->second();
    }
    ref<renderable> result = mkref(made);
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}

ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key,
                                               bool optional) {
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, -2);
    ref<renderable> result;
    if (lua_istable(L, -1)) {
        result = generate_renderable(L);
    } else if (!optional) {
        log_report('!', "generate renderable from table: element ``", key, "'' is not a table");
    }
    lua_pop(L, 1);
    return result;
}
