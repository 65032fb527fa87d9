// The factory every script-built family shares: reads the "type" word of the description
// table on the stack top, makes the kind from the family's table and lets it read its keys.
// Bad input gets the family's report line ("generate <family> fatal: ...") and an empty handle.
#pragma once

#include <string>

#include "lua.hpp"
#include "util/kind_table.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/ref.h"

// What a family does to a new object before it reads its table; most families do nothing.
struct no_kind_preparation {
    template <class Base>
    void operator()(Base&) const {}
};

template <class Base, std::size_t N, class Prepare = no_kind_preparation>
ref<Base> generate_kind(lua_State* L, const char* family, const kind_entry<Base> (&table)[N],
                        Prepare prepare = {}) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate ", family, " fatal: not a table");
        return ref<Base>();
    }
    const std::string word = luahelp_table_getstring(L, "type", "");
    // The table's makers never fail, so no object means the word is not a kind.
    ref<Base> result = mkref(make_kind_by_word(table, word));
    if (!result) {
        log_report('*', "generate ", family, " fatal: unknown type ``", word, "''");
        return ref<Base>();
    }
    prepare(*result);
    const luahelp_reader reader(std::string(family) + " " + word + " lua init");
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}
