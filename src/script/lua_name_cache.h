// Lua strings for the names the engine calls scripts by, made once and anchored in the
// registry, so that a call pushes a name without hashing and interning its text again.
// Bound to one Lua state at a time: the state's closing (a finalizer it holds) or a push for
// another state empties it, so a new state at an old address never sees old references.
// Main thread only; the one instance lives until the process ends.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lua.hpp"

namespace game {

class lua_name_cache {
  public:
    // Names past this many are pushed as plain text each time; the cache never grows more.
    static constexpr std::size_t capacity = 1024;

    // Pushes name as a Lua string.
    void push(lua_State* L, const std::string& name);

  private:
    struct entry {
        std::string text;
        int ref = LUA_NOREF;
    };
    void bind(lua_State* L);
    static int state_closing(lua_State* L);

    // Open addressing at most half full, so a probe ends at an empty slot.
    std::vector<entry> slots;
    std::size_t used = 0;
    lua_State* state = nullptr;
};

}  // namespace game
