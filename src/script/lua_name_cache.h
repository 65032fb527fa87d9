// Lua strings for the names the engine calls scripts by, made once and anchored in the
// registry, so that a call pushes a name without hashing and interning its text again.
// The texts kept stay where they are until the process ends, so the call protocol's name
// stacks refer to them instead of copying. References belong to one main Lua state at a time
// (its coroutines share them): the state's closing (a finalizer it holds) or a lookup for
// another main state makes every reference stale, so a new state at an old address never sees old
// ones; each is made again on use. Main thread only; the one instance lives until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lua.hpp"

namespace game {

class lua_name_cache {
  public:
    // Names past this many in the life of the process, in whatever states, are pushed as plain
    // text each time; the cache never grows more.
    static constexpr std::size_t capacity = 1024;

    struct entry {
        std::string text;
        int ref = LUA_NOREF;
        unsigned binding = 0;
    };

    // The entry of name for L, with a live reference, made now when there is room; null for a
    // name past capacity. Leaves the Lua stack as it was.
    const entry* find(lua_State* L, std::string_view name) {
        // Callers name their calls from the same strings again and again, so the address of
        // the text picks a memo line; only equal text makes it a hit. A line holds the ends of
        // a short text, so a short name is compared without reaching for its entry.
        const memo_line& m = memo[memo_index(name.data())];
        const std::size_t n = name.size();
        if (m.size == n && L == state) {
            if (n <= 16) {
                const ends e = name_ends(name.data(), n);
                if (((e.head ^ m.text_ends.head) | (e.tail ^ m.text_ends.tail)) == 0)
                    return m.found;
            } else if (long_same_text(m.found->text.data(), name.data(), n)) {
                return m.found;
            }
        }
        return find_slow(L, name);
    }

    // Pushes the Lua string of e (from find for L), or of name when e is null.
    static void push(lua_State* L, const entry* e, std::string_view name) {
        if (e) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, e->ref);
        } else {
            lua_pushlstring(L, name.data(), name.size());
        }
    }

  private:
    // Equal texts; names are short, so words compare them without a call to memcmp.
    static bool same_text(const std::string& kept, std::string_view name) {
        const std::size_t n = name.size();
        if (kept.size() != n) return false;
        if (n > 16) return long_same_text(kept.data(), name.data(), n);
        const ends a = name_ends(kept.data(), n), b = name_ends(name.data(), n);
        return ((a.head ^ b.head) | (a.tail ^ b.tail)) == 0;
    }
    // The first and the last bytes of a text of up to 16, as two words that overlap when the
    // text is shorter, never reaching past its end.
    struct ends {
        uint64_t head, tail;
    };
    static uint64_t load(const char* p, std::size_t bytes) {
        uint64_t word = 0;
        std::memcpy(&word, p, bytes);
        return word;
    }
    static ends name_ends(const char* p, std::size_t n) {
        if (n >= 8) return {load(p, 8), load(p + n - 8, 8)};
        if (n >= 4) return {load(p, 4), load(p + n - 4, 4)};
        if (n > 0)
            return {uint64_t(uint8_t(p[0])) | uint64_t(uint8_t(p[n / 2])) << 8, uint8_t(p[n - 1])};
        return {0, 0};
    }
    static bool long_same_text(const char* a, const char* b, std::size_t n);
    static std::size_t hash(std::string_view name);
    static std::size_t memo_index(const char* p) {
        const auto address = reinterpret_cast<std::uintptr_t>(p);
        return (address >> 4 ^ address >> 10) & (memo_lines - 1);
    }

    const entry* find_slow(lua_State* L, std::string_view name);
    void bind(lua_State* L);
    void make_ref(lua_State* L, entry& e);
    static int state_closing(lua_State* L);

    // Open addressing at most half full, so a probe ends at an empty slot. Allocated once and
    // never moved, so the kept texts stay put.
    static constexpr std::size_t slot_count = 2 * capacity;
    std::unique_ptr<entry[]> slots;
    std::size_t used = 0;
    lua_State* state = nullptr;
    // Entries lately found, by the address of the text they were found for; all bound to state.
    // A line without an entry has a size that no name has.
    struct memo_line {
        std::size_t size = ~std::size_t(0);
        ends text_ends{};
        const entry* found = nullptr;
    };
    static constexpr std::size_t memo_lines = 32;
    memo_line memo[memo_lines];
    // Counts the states bound so far: an entry whose binding differs has a stale reference.
    unsigned binding = 0;
};

}  // namespace game
