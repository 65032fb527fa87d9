#include "script/lua_name_cache.h"

#include <algorithm>
#include <iterator>

#include "util/lua_main_state.h"

namespace game {

// Both ends and the length: names that share a prefix ("blockgrid_...") differ at the end.
std::size_t lua_name_cache::hash(std::string_view name) {
    const std::size_t n = name.size();
    const ends e = name_ends(name.data() + (n > 16 ? n - 16 : 0), n > 16 ? 16 : n);
    const uint64_t h = e.head * 0x9E3779B97F4A7C15ull ^ e.tail * 0xC2B2AE3D27D4EB4Full ^ n;
    return std::size_t(h ^ (h >> 29));
}

bool lua_name_cache::long_same_text(const char* a, const char* b, std::size_t n) {
    // Names sharing a prefix differ at the end: compare the last word first.
    if (load(a + n - 8, 8) != load(b + n - 8, 8)) return false;
    return std::memcmp(a, b, n - 8) == 0;
}

int lua_name_cache::state_closing(lua_State* L) {
    auto* cache = *static_cast<lua_name_cache**>(lua_touserdata(L, 1));
    if (cache->state == L) cache->state = nullptr;
    return 0;
}

void lua_name_cache::bind(lua_State* L) {
    // The references of the state left behind are not released: it may be gone already.
    if (!slots) slots.reset(new entry[slot_count]);
    ++binding;
    std::fill(std::begin(memo), std::end(memo), memo_line{});
    state = L;
    // A userdata whose finalizer runs when L closes, so that a later state that happens to
    // get L's address starts with every reference stale.
    *static_cast<lua_name_cache**>(lua_newuserdata(L, sizeof(lua_name_cache*))) = this;
    lua_newtable(L);
    lua_pushcfunction(L, state_closing);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    luaL_ref(L, LUA_REGISTRYINDEX);
}

void lua_name_cache::make_ref(lua_State* L, entry& e) {
    lua_pushlstring(L, e.text.data(), e.text.size());
    e.ref = luaL_ref(L, LUA_REGISTRYINDEX);
    e.binding = binding;
}

const lua_name_cache::entry* lua_name_cache::find_slow(lua_State* L, std::string_view name) {
    // Bound to the main state, whose registry a coroutine shares: a coroutine's own state
    // may be collected, and binding to each one in turn would anchor a new finalizer and new
    // names at every switch.
    lua_State* const owner = main_lua_state(L);
    if (owner != state) bind(owner);
    const std::size_t mask = slot_count - 1;
    std::size_t i = hash(name) & mask;
    // A slot that ever held a name keeps it: only a slot without text and reference is free.
    for (; !slots[i].text.empty() || slots[i].ref != LUA_NOREF; i = (i + 1) & mask) {
        if (same_text(slots[i].text, name)) break;
    }
    entry& e = slots[i];
    if (e.text.empty() && e.ref == LUA_NOREF) {
        if (used == capacity) return nullptr;
        ++used;
        e.text.assign(name.data(), name.size());
    }
    if (e.binding != binding) make_ref(L, e);
    const std::size_t n = name.size();
    memo[memo_index(name.data())] = {n, n <= 16 ? name_ends(name.data(), n) : ends{}, &e};
    return &e;
}

}  // namespace game
