/*
 * Supplies the base renderable's empty behaviour and the factory that turns a Lua description
 * table into a kind. generate_renderable checks the value, guards the nesting and reads the type
 * word. It builds the object through the kind table, then through the test kinds, and runs that
 * object's lua_init. generate_renderable_from_table fetches a field and hands it on. The same
 * table gives the list of type words.
 */
#include "renderables/renderable.h"

#include "renderables/renderable_animate.h"
#include "renderables/renderable_billboard.h"
#include "renderables/renderable_chain.h"
#include "renderables/renderable_compile.h"
#include "renderables/renderable_cube.h"
#include "renderables/renderable_effect.h"
#include "renderables/renderable_fire.h"
#include "renderables/renderable_linkage.h"
#include "renderables/renderable_lualist.h"
#include "renderables/renderable_multicube.h"
#include "renderables/renderable_multigrass.h"
#include "renderables/renderable_pattern.h"
#include "renderables/renderable_physics.h"
#include "renderables/renderable_picture.h"
#include "renderables/renderable_ripple.h"
#include "renderables/renderable_sequence.h"
#include "renderables/renderable_sound.h"
#include "renderables/renderable_sway.h"
#include "renderables/renderable_text.h"
#include "renderables/renderable_transform.h"
#include "renderables/renderable_unbound.h"
#include "renderables/renderable_union.h"
#include "renderables/renderable_water.h"
#include "util/description_level.h"
#include "util/log.h"
#include "util/luahelp.h"

void renderable::lua_init(lua_State*) {}

void renderable::update(particle*, double) {}

void renderable::render(particle*, rstate&) {}

// The base leaves both corners as the caller passed them, zeroed, so it reports an empty box at
// the origin.
void renderable::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}

double renderable::compute_bounding_radius() {
    vecco<double, 3> min, max;
    compute_bounding_box(min, max);
    // For min (-1, -2, 0) and max (3, 0, 0) the lengths are about 2.24 and 3, so the radius is 3.
    const double a = min.length();
    const double b = max.length();
    return a > b ? a : b;
}

namespace {

// The kinds in the order the factory tests their words; "none" (the base) comes first.
const kind_entry<renderable> renderable_kinds[] = {
    {"cube", make_kind<renderable, renderable_cube>},
    {"animate", make_kind<renderable, renderable_animate>},
    {"physics", make_kind<renderable, renderable_physics>},
    {"union", make_kind<renderable, renderable_union>},
    {"compile", make_kind<renderable, renderable_compile>},
    {"picture", make_kind<renderable, renderable_picture>},
    {"fire", make_kind<renderable, renderable_fire>},
    {"transform", make_kind<renderable, renderable_transform>},
    {"effect", make_kind<renderable, renderable_effect>},
    {"sound", make_kind<renderable, renderable_sound>},
    {"pattern", make_kind<renderable, renderable_pattern>},
    {"billboard", make_kind<renderable, renderable_billboard>},
    {"chain", make_kind<renderable, renderable_chain>},
    {"unbound", make_kind<renderable, renderable_unbound>},
    {"water", make_kind<renderable, renderable_water>},
    {"sway", make_kind<renderable, renderable_sway>},
    {"ripple", make_kind<renderable, renderable_ripple>},
    {"sequence", make_kind<renderable, renderable_sequence>},
    {"linkage", make_kind<renderable, renderable_linkage>},
    {"multigrass", make_kind<renderable, renderable_multigrass>},
    {"multicube", make_kind<renderable, renderable_multicube>},
    {"lualist", make_kind<renderable, renderable_lualist>},
    {"text", make_kind<renderable, renderable_text>},
};

// These are set only through set_test_renderable_kinds, which forces the count to 0 when the table
// is null.
const kind_entry<renderable>* test_kinds = nullptr;
std::size_t test_kind_count = 0;

renderable* make_renderable(const std::string& word) {
    // Built-in kinds are tried first, so a test kind that shares a word with one of them is never
    // built.
    if (renderable* made = make_kind_by_word(renderable_kinds, word)) return made;
    for (std::size_t i = 0; i < test_kind_count; ++i)
        if (word == test_kinds[i].word) return test_kinds[i].make();
    return nullptr;
}

}  // namespace

std::vector<std::string> renderable_type_words() {
    // "none" heads the list even though the kind table has no entry for it.
    std::vector<std::string> words{"none"};
    for (const kind_entry<renderable>& entry : renderable_kinds) words.push_back(entry.word);
    return words;
}

void set_test_renderable_kinds(const kind_entry<renderable>* kinds, std::size_t count) {
    test_kinds = kinds;
    test_kind_count = kinds ? count : 0;
}

ref<renderable> generate_renderable(lua_State* L) {
    // This check comes before the nesting guard is made, so a non-table is reported without
    // entering a level.
    if (!lua_istable(L, -1)) {
        log_report('*', "generate renderable fatal: not a table");
        return ref<renderable>();
    }
    // Composite kinds build their parts through here; a table that holds itself ends here.
    description_level level(L, "generate renderable");
    // A refused level returns an empty handle before any key is read.
    if (level.refused()) return ref<renderable>();
    const std::string word = luahelp_table_getstring(L, "type", "");
    // make_renderable returns either a new object with no owner yet or null.
    renderable* made = make_renderable(word);
    if (!made) {
        log_report('*', "generate renderable fatal: unknown renderable type ``", word, "''");
        return ref<renderable>();
    }
    ref<renderable> result = mkref(made);
    const luahelp_reader reader("renderable " + word + " lua init");
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}

ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key,
                                               bool optional) {
    // Pushes the key and then replaces it with that field of the table now one slot below, leaving
    // the field's value on top for generate_renderable; metamethods of the table may run.
    lua_pushlstring(L, key.data(), key.size());
    lua_gettable(L, -2);
    ref<renderable> result;
    if (lua_istable(L, -1)) {
        result = generate_renderable(L);
    } else if (!optional) {
        // A nil field, like any other value that is not a table, is reported here unless optional
        // is set.
        log_report('!', "generate renderable from table: element ``", key, "'' is not a table");
    }
    // Pops the field on every path, so the stack is as it was on entry whether or not a renderable
    // was built.
    lua_pop(L, 1);
    return result;
}
