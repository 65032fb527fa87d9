#include "script/lua_name_cache.h"

#include <cstdint>
#include <cstring>

namespace game {

namespace {

// Both ends of the name and its length: names that share a prefix ("blockgrid_...") differ
// at the end, and a probe compares whole names anyway.
std::size_t quick_hash(const std::string& s) {
    uint64_t head = 0, tail = 0;
    const std::size_t n = s.size();
    if (n >= 8) {
        std::memcpy(&head, s.data(), 8);
        std::memcpy(&tail, s.data() + n - 8, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) head |= uint64_t(uint8_t(s[i])) << (8 * i);
    }
    const uint64_t h = head * 0x9E3779B97F4A7C15ull ^ tail * 0xC2B2AE3D27D4EB4Full ^ n;
    return std::size_t(h ^ (h >> 29));
}

// Names are short: two overlapping words compare most of them without a call to memcmp.
bool same_text(const std::string& a, const std::string& b) {
    const std::size_t n = a.size();
    if (n != b.size()) return false;
    if (n < 8 || n > 16) return std::memcmp(a.data(), b.data(), n) == 0;
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, a.data(), 8);
    std::memcpy(&b0, b.data(), 8);
    std::memcpy(&a1, a.data() + n - 8, 8);
    std::memcpy(&b1, b.data() + n - 8, 8);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
}

}  // namespace

int lua_name_cache::state_closing(lua_State* L) {
    auto* cache = *static_cast<lua_name_cache**>(lua_touserdata(L, 1));
    if (cache->state == L) cache->state = nullptr;
    return 0;
}

void lua_name_cache::bind(lua_State* L) {
    // The references of the state left behind are not released: it may be gone already.
    slots.assign(2 * capacity, entry{});
    used = 0;
    state = L;
    // A userdata whose finalizer runs when L closes, so that a later state that happens to
    // get L's address starts with an empty cache.
    *static_cast<lua_name_cache**>(lua_newuserdata(L, sizeof(lua_name_cache*))) = this;
    lua_newtable(L);
    lua_pushcfunction(L, state_closing);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    luaL_ref(L, LUA_REGISTRYINDEX);
}

void lua_name_cache::push(lua_State* L, const std::string& name) {
    if (L != state) bind(L);
    const std::size_t mask = slots.size() - 1;
    std::size_t i = quick_hash(name) & mask;
    for (; slots[i].ref != LUA_NOREF; i = (i + 1) & mask) {
        if (same_text(slots[i].text, name)) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, slots[i].ref);
            return;
        }
    }
    lua_pushlstring(L, name.data(), name.size());
    if (used == capacity) return;
    lua_pushvalue(L, -1);
    slots[i].ref = luaL_ref(L, LUA_REGISTRYINDEX);
    slots[i].text = name;
    ++used;
}

}  // namespace game
