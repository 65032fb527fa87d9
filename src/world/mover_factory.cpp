#include "world/mover_factory.h"

#include "util/kind_factory.h"
#include "util/luahelp.h"
#include "world/mover_line.h"

namespace {

// In the order the words are compared; "none", the base, is answered by the lookup itself.
const kind_entry<mover> mover_kinds[] = {
    {"line", make_kind<mover, mover_line>},
};

}  // namespace

ref<mover> generate_mover(area* a, lua_State* L) {
    // A union inside itself would otherwise build children for ever.
    luahelp_nesting depth("generate mover");
    if (depth.too_deep()) return ref<mover>();
    if (!lua_checkstack(L, LUA_MINSTACK)) {
        log_report('*', "generate mover fatal: out of Lua stack space");
        return ref<mover>();
    }
    // Bound before reading its table, so a kind can hand the area to the movers it builds.
    return generate_kind(L, "mover", mover_kinds, [a](mover& made) { made.init(a); });
}

std::vector<std::string> mover_type_words() {
    std::vector<std::string> words{"none"};
    for (const kind_entry<mover>& entry : mover_kinds) words.push_back(entry.word);
    return words;
}
