/*
 * Reads and writes fields of the Lua table at the top of the stack. Each getter checks that the
 * top is a table, pushes one field, converts it or falls back to the caller's default, and pops
 * it. Numbers all pass through read_number, which refuses values that are not finite and logs them
 * under reader_name; luahelp_reader swaps that name in for its lifetime. Setters check the top
 * through settable_on_top, then assign pushes the key and value and sets the field.
 * luahelp_get_path_table walks from a global through nested tables, keeping one table on the stack
 * at each step.
 */
#include "util/luahelp.h"

#include <cmath>
#include <limits>
#include <utility>

#include "util/cube_faces.h"
#include "util/itostr.h"
#include "util/log.h"

namespace {

// Pushes table[key] of the table at the top; the caller pops it.
void push_field(lua_State* L, const std::string& key) {
    lua_pushstring(L, key.c_str());
    lua_gettable(L, -2);
}

// The innermost reader named by a luahelp_reader, for the line that refuses a number.
std::string reader_name = "luahelp table getnumber";

// Reads a number-like field into value; leaves value alone otherwise. Every number a
// description gives must be finite in T: NaN and infinities pass every comparison unnoticed
// and spread through what is computed from them, so they are refused here, where they enter.
template <class T>
void read_number(lua_State* L, const std::string& key, T& value) {
    push_field(L, key);
    if (lua_isnumber(L, -1)) {
        const double number = lua_tonumber(L, -1);
        // For T = double any finite number passes. For T = float, 1e300 fails the second test, so
        // the field keeps its old value instead of becoming an infinity. lua_isnumber also accepts
        // numeric strings such as "3".
        if (std::isfinite(number) && std::fabs(number) <= std::numeric_limits<T>::max()) {
            value = static_cast<T>(number);
        } else {
            log_report('!', reader_name, " warning: ``", key, "'' is not a finite number, keeping ",
                       value);
        }
    }
    lua_pop(L, 1);
}

// Each component is read and defaulted on its own, so a table holding only pos_x changes just x.
// For S = 2 only the first two suffixes are used (_x, _y).
template <class T, int S>
vecco<T, S> read_components(lua_State* L, const std::string& key, const char* const suffixes[],
                            vecco<T, S> value) {
    if (!lua_istable(L, -1)) return value;
    for (int i = 0; i < S; ++i) read_number(L, key + suffixes[i], value[i]);
    return value;
}

const char* const xyz[] = {"_x", "_y", "_z"};
const char* const rgba[] = {"_r", "_g", "_b", "_a"};

// A character that is not a hex digit counts as 0, so the colour is still built rather than
// refused.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The caller passes only 6 or 8 characters, so text[2 * i + 1] stays in range and i never passes
// 3. Six digits leave alpha at 1. For example, "ff8000" gives (1, 128/255 ≈ 0.502, 0, 1).
vecco<float, 4> parse_hex_color(const std::string& text) {
    vecco<float, 4> color(0.0f, 0.0f, 0.0f, 1.0f);
    for (size_t i = 0; 2 * i < text.size(); ++i) {
        int worth = 16 * hex_digit(text[2 * i]) + hex_digit(text[2 * i + 1]);
        color[static_cast<int>(i)] = static_cast<float>(worth / 255.0);
    }
    return color;
}

// Calls take(text) for every string-like value of the list at the top, reporting
// the others with warning.
template <class Take>
void for_each_list_string(lua_State* L, const char* warning, Take take) {
    // lua_next visits every key of the table, not only 1..n, in no fixed order. Popping only the
    // value leaves the key for the next step. Numbers count as string-like, and lua_tostring
    // converts only the value copy, never the key.
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_isstring(L, -1)) {
            take(std::string(lua_tostring(L, -1)));
        } else {
            log_line('!', warning);
        }
        lua_pop(L, 1);
    }
}

// Setters refuse a value on top that is not a table instead of raising.
bool settable_on_top(lua_State* L, const char* who) {
    if (lua_istable(L, -1)) return true;
    log_report('*', who, " fatal: value on top is not a table, nothing set");
    return false;
}

// push must leave exactly one value, so that the table sits at -3 below the key and the value when
// lua_settable runs.
template <class Push>
void assign(lua_State* L, const std::string& key, Push push) {
    lua_pushstring(L, key.c_str());
    push();
    lua_settable(L, -3);
}

}  // namespace

// Moves the current name into outer and installs who. The destructor moves outer back, so readers
// must end in reverse order of creation, as scoped objects do.
luahelp_reader::luahelp_reader(std::string who) : outer(std::move(reader_name)) {
    reader_name = std::move(who);
}

luahelp_reader::~luahelp_reader() {
    reader_name = std::move(outer);
}

std::string luahelp_table_getstring(lua_State* L, const std::string& key,
                                    const std::string& default_value) {
    if (!lua_istable(L, -1)) return default_value;
    push_field(L, key);
    // A number field also passes lua_isstring and is returned as its text.
    std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : default_value;
    lua_pop(L, 1);
    return result;
}

double luahelp_table_getnumber(lua_State* L, const std::string& key, double default_value) {
    if (!lua_istable(L, -1)) return default_value;
    read_number(L, key, default_value);
    return default_value;
}

bool luahelp_table_getboolean(lua_State* L, const std::string& key, bool default_value) {
    if (!lua_istable(L, -1)) return default_value;
    push_field(L, key);
    // Only a real boolean is read: nil, 0 or "false" give the default.
    bool result = lua_isboolean(L, -1) ? lua_toboolean(L, -1) != 0 : default_value;
    lua_pop(L, 1);
    return result;
}

vecco<double, 2> luahelp_table_getrloc(lua_State* L, const std::string& key,
                                       const vecco<double, 2>& default_value) {
    return read_components(L, key, xyz, default_value);
}

vecco<double, 3> luahelp_table_getrpos(lua_State* L, const std::string& key,
                                       const vecco<double, 3>& default_value) {
    return read_components(L, key, xyz, default_value);
}

vecco<float, 4> luahelp_table_getfcolor(lua_State* L, const std::string& key,
                                        const vecco<float, 4>& default_value) {
    if (!lua_istable(L, -1)) return default_value;
    std::string text = luahelp_table_getstring(L, key, "");
    // A missing field and an empty string both reach the component fields without a warning. A
    // string of any other length is reported and then also falls back to the components.
    if (text.size() == 6 || text.size() == 8) return parse_hex_color(text);
    if (!text.empty())
        log_report('!', "luahelp table getfcolor warning: improperly formatted color string ``",
                   text, "''");
    return read_components(L, key, rgba, default_value);
}

int luahelp_getfaces(lua_State* L) {
    int mask = 0;
    if (!lua_istable(L, -1)) return mask;
    for_each_list_string(L, "luahelp getfaces warning: encountered non-string element, skipping",
                         [&](const std::string& name) { mask |= mesh::get_cube_face(name); });
    return mask;
}

std::set<std::string> luahelp_getstrings(lua_State* L) {
    std::set<std::string> strings;
    if (!lua_istable(L, -1)) return strings;
    for_each_list_string(L, "luahelp getstrings warning: encountered non-string element, skipping",
                         [&](const std::string& text) { strings.insert(text); });
    return strings;
}

int luahelp_table_getfaces(lua_State* L, const std::string& key) {
    if (!lua_istable(L, -1)) return 0;
    push_field(L, key);
    int mask = luahelp_getfaces(L);
    lua_pop(L, 1);
    return mask;
}

std::set<std::string> luahelp_table_getstrings(lua_State* L, const std::string& key) {
    if (!lua_istable(L, -1)) return {};
    push_field(L, key);
    std::set<std::string> strings = luahelp_getstrings(L);
    lua_pop(L, 1);
    return strings;
}

bool luahelp_table_getstringmap(lua_State* L, luahelp_string_map& map, std::size_t max_size,
                                std::size_t max_bytes) {
    // The map is cleared even when the top is not a table; in that case the call returns true with
    // the map empty. On a false return the map keeps the pairs read so far.
    map.clear();
    if (!lua_istable(L, -1)) return true;
    std::size_t bytes = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_isstring(L, -2) && (lua_isboolean(L, -1) || lua_isstring(L, -1))) {
            // Converting the traversal key itself would break lua_next: use a copy.
            lua_pushvalue(L, -2);
            std::size_t key_length = 0;
            // Stack here: key copy at -1, value at -2, original key at -3, table at -4. Popping
            // three on the refusal below therefore leaves just the table, as found.
            const char* key_text = lua_tolstring(L, -1, &key_length);
            bytes += key_length;
            // A text is measured before it is copied, so one huge value costs nothing.
            if (lua_type(L, -2) == LUA_TSTRING) bytes += lua_objlen(L, -2);
            if (bytes > max_bytes) {
                lua_pop(L, 3);
                return false;
            }
            std::string key(key_text);
            lua_pop(L, 1);
            if (lua_isboolean(L, -1)) {
                // false adds nothing, and true is stored as "1".
                if (lua_toboolean(L, -1)) map[key] = "1";
            } else if (lua_isnumber(L, -1)) {
                map[key] = ftostr(lua_tonumber(L, -1));
            } else {
                map[key] = lua_tostring(L, -1);
            }
        }
        lua_pop(L, 1);
        // The number key 1 and the string key "1" both become "1", so the later one overwrites the
        // earlier and the size does not grow. Popping the remaining key on refusal leaves the
        // table on top.
        if (map.size() > max_size) {
            lua_pop(L, 1);
            return false;
        }
    }
    return true;
}

std::size_t luahelp_string_map_bytes(const luahelp_string_map& map) {
    std::size_t bytes = 0;
    for (const auto& [key, value] : map) bytes += key.size() + value.size();
    return bytes;
}

void luahelp_table_setstring(lua_State* L, const std::string& key, const std::string& text) {
    if (!settable_on_top(L, "luahelp table setstring")) return;
    assign(L, key, [&] { lua_pushstring(L, text.c_str()); });
}

void luahelp_table_setnumber(lua_State* L, const std::string& key, double value) {
    if (!settable_on_top(L, "luahelp table setnumber")) return;
    assign(L, key, [&] { lua_pushnumber(L, value); });
}

void luahelp_table_setboolean(lua_State* L, const std::string& key, bool value) {
    if (!settable_on_top(L, "luahelp table setboolean")) return;
    assign(L, key, [&] { lua_pushboolean(L, value ? 1 : 0); });
}

void luahelp_table_setrpos(lua_State* L, const std::string& key, const vecco<double, 3>& value) {
    if (!settable_on_top(L, "luahelp table setrpos")) return;
    for (int i = 0; i < 3; ++i) assign(L, key + xyz[i], [&] { lua_pushnumber(L, value[i]); });
}

void luahelp_table_setnewtable(lua_State* L, const std::string& key) {
    if (!settable_on_top(L, "luahelp table setnewtable")) return;
    assign(L, key, [&] { lua_newtable(L); });
}

void luahelp_table_clear(lua_State* L, const std::string& key) {
    if (!settable_on_top(L, "luahelp table clear")) return;
    assign(L, key, [&] { lua_pushnil(L); });
}

void luahelp_get_path_table(lua_State* L, const char* const* path) {
    // An empty path pushes nothing, so the caller sees one value fewer than on any other outcome.
    if (!path || !path[0]) {
        log_line('*',
                 "luahelp get path table fatal: didn't pass any path segments in, not pushing "
                 "anything");
        return;
    }
    lua_getglobal(L, path[0]);
    if (!lua_istable(L, -1)) {
        log_report('*', "luahelp get path table fatal: global ", path[0], " isn't a table");
        return;
    }
    for (const char* const* name = path + 1; *name; ++name) {
        lua_pushstring(L, *name);
        lua_gettable(L, -2);
        if (lua_istable(L, -1)) {
            // Replacing the parent keeps one table on the stack at each step. On failure the
            // parent and the value that is no table both remain.
            lua_replace(L, -2);
            continue;
        }
        log_report('!', "luahelp get path table fatal: couldn't get subpath ``", *name, "''");
        log_line('!', "--- fullpath is: ");
        for (const char* const* each = path; *each; ++each) log_report('!', "--- ``", *each, "''");
        return;
    }
}
