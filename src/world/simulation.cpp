/*
 * Maps a description's "type" word to a simulation kind through the kind table and lists the
 * table's words.
 */
#include "world/simulation.h"

#include "util/kind_factory.h"
#include "world/simulation_sway.h"

namespace {

// The "type" words of the simulations and their kinds; "none", the base, is answered by the
// lookup itself.
const kind_entry<simulation> simulation_kinds[] = {
    {"sway", make_kind<simulation, simulation_sway>},
};

}  // namespace

ref<simulation> generate_simulation(const std::string& name, lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate simulation fatal: not a table");
        return ref<simulation>();
    }
    // A table without "type" gives the empty word.
    const std::string word = luahelp_table_getstring(L, "type", "");
    ref<simulation> result = mkref(make_kind_by_word(simulation_kinds, word));
    if (!result) {
        log_report('*', "generate simulation fatal: unknown simulation type ``", word, "''");
        return ref<simulation>();
    }
    // The name and keys are set only once a kind was made; lua_init reads the description still on
    // top of the stack.
    result->name = name;
    result->lua_init(L);
    return result;
}

std::vector<std::string> simulation_kind_words() {
    std::vector<std::string> words;
    // The words come in table order, so the list follows simulation_kinds.
    for (const kind_entry<simulation>& entry : simulation_kinds) words.push_back(entry.word);
    return words;
}
