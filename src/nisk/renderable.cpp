/*
 * Gives the base renderable its empty defaults and builds renderables from Lua description tables.
 * The factory reads the table's type word, looks it up in a fixed kind table, attaches the owner
 * and then lets the new kind read its own keys. A non-table, a refused description level or an
 * unknown word each ends in a report line and an empty handle.
 */
#include "nisk/renderable.h"

#include "nisk/element.h"
#include "nisk/renderable_automap.h"
#include "nisk/renderable_box.h"
#include "nisk/renderable_grid.h"
#include "nisk/renderable_icon.h"
#include "nisk/renderable_sprite.h"
#include "nisk/renderable_text.h"
#include "nisk/renderable_union.h"
#include "util/description_level.h"
#include "util/kind_table.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

void renderable::lua_init(lua_State*) {}

void renderable::control(const std::map<std::string, std::string>&) {}

void renderable::update(double) {}

void renderable::render() {}

// A zero size, since the base has no natural extent.
vecco<double, 3> renderable::compute_size() {
    return vecco<double, 3>();
}

namespace {

// In the order the words are compared.
const kind_entry<renderable> renderable_kinds[] = {
    {"icon", make_kind<renderable, renderable_icon>},
    {"text", make_kind<renderable, renderable_text>},
    {"union", make_kind<renderable, renderable_union>},
    {"box", make_kind<renderable, renderable_box>},
    {"sprite", make_kind<renderable, renderable_sprite>},
    {"automap", make_kind<renderable, renderable_automap>},
    {"grid", make_kind<renderable, renderable_grid>},
};

}  // namespace

std::vector<std::string> renderable_type_words() {
    return kind_words(renderable_kinds);
}

ref<renderable> generate_renderable(element* owner, lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate renderable fatal: not a table");
        return ref<renderable>();
    }
    // The union and grid kinds describe their cells inside their own tables.
    description_level level(L, "generate renderable");
    // A refused level ends here, before any kind is made or any key is read.
    if (level.refused()) return ref<renderable>();
    const std::string word = luahelp_table_getstring(L, "type", "");
    // An empty or missing type word matches no entry and is reported as unknown.
    renderable* made = make_kind_by_word(renderable_kinds, word);
    if (!made) {
        log_report('*', "generate renderable fatal: unknown type ``", word, "''");
        return ref<renderable>();
    }
    ref<renderable> result = mkref(made);
    // The owner is attached before lua_init runs.
    result->init(owner);
    const luahelp_reader reader("renderable " + word + " lua init");
    result->lua_init(L);
    return result;
}

ref<renderable> generate_renderable_from_table(element* owner, lua_State* L,
                                               const std::string& key) {
    // A non-table on top goes straight to generate_renderable, which reports it.
    if (!lua_istable(L, -1)) return generate_renderable(owner, L);
    lua_pushlstring(L, key.data(), key.size());
    // The field is read through lua_gettable, so metamethods may run. The value, of any type, goes
    // to the factory and is popped afterwards.
    lua_gettable(L, -2);
    ref<renderable> result = generate_renderable(owner, L);
    lua_pop(L, 1);
    return result;
}

}  // namespace nisk
