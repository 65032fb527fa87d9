// The registry behind the element and UI renderable factories: kinds add their "type"
// word from their own source files (static initialisers), so adding a kind never edits a
// factory. The table is built on first use, so registration order between files is free.
#pragma once

#include <map>
#include <string>

#include "lua.hpp"

namespace nisk {

template <class Base>
class kind_registry {
  public:
    using maker = Base* (*)();

    // A word given twice keeps the first kind. True, to initialise a file-level constant.
    static bool add(const char* word, maker m) {
        table().emplace(word, m);
        return true;
    }
    // A new base object for "none", a new object of the registered kind, else null.
    static Base* make(const std::string& word) {
        if (word == "none") return new Base;
        const auto kind = table().find(word);
        return kind == table().end() ? nullptr : kind->second();
    }

  private:
    static std::map<std::string, maker>& table() {
        static std::map<std::string, maker> kinds;
        return kinds;
    }
};

// Room on the Lua stack for one more level of description: a C function is promised only
// LUA_MINSTACK slots in all, and each nested factory call pushes a few. False after an
// error line naming who.
bool description_stack_room(lua_State* L, const char* who);

}  // namespace nisk
