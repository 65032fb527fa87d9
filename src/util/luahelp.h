// Readers and writers of the Lua table at the top of the stack: every script-built
// object reads its description through these. Main thread only (the one Lua state).
// Getters never raise: a missing field, a field of another type, or a value on top
// that is not a table gives the caller's default; the stack is left as found. A number
// that is not finite (NaN, an infinity, or too large for the field, as 1e300 for a float)
// is refused with one "!" line naming the reader and also gives the default.
#pragma once

#include <limits>
#include <map>
#include <set>
#include <string>

#include "lua.hpp"
#include "util/vecco.h"

using luahelp_string_map = std::map<std::string, std::string>;

// Names the reader of the descriptions read while it lives ("mover orbit lua init") in
// the line that refuses a number; readers nest and the innermost one names the line.
class luahelp_reader {
  public:
    explicit luahelp_reader(std::string who);
    ~luahelp_reader();
    luahelp_reader(const luahelp_reader&) = delete;
    luahelp_reader& operator=(const luahelp_reader&) = delete;

  private:
    std::string outer;
};

std::string luahelp_table_getstring(lua_State* L, const std::string& key,
                                    const std::string& default_value);
double luahelp_table_getnumber(lua_State* L, const std::string& key, double default_value);
bool luahelp_table_getboolean(lua_State* L, const std::string& key, bool default_value);
// Vectors are flattened into key_x, key_y (and key_z), each read on its own.
vecco<double, 2> luahelp_table_getrloc(lua_State* L, const std::string& key,
                                       const vecco<double, 2>& default_value);
vecco<double, 3> luahelp_table_getrpos(lua_State* L, const std::string& key,
                                       const vecco<double, 3>& default_value);
// A colour is a text of 6 or 8 hex digits in key, else the fields key_r .. key_a.
vecco<float, 4> luahelp_table_getfcolor(lua_State* L, const std::string& key,
                                        const vecco<float, 4>& default_value);
// The face mask of the list of face names in field key; 0 when there is none.
int luahelp_table_getfaces(lua_State* L, const std::string& key);
std::set<std::string> luahelp_table_getstrings(lua_State* L, const std::string& key);
// Every pair with a string-like key whose value is true, a number or a string. Reading stops,
// returning false, once the map would hold more than max_size pairs or its keys and values
// more than max_bytes bytes, so a caller that will refuse a larger map never pays for
// building it.
bool luahelp_table_getstringmap(lua_State* L, luahelp_string_map& map,
                                std::size_t max_size = std::numeric_limits<std::size_t>::max(),
                                std::size_t max_bytes = std::numeric_limits<std::size_t>::max());
// The bytes of a map's keys and values, as the reader above counts them.
std::size_t luahelp_string_map_bytes(const luahelp_string_map& map);

// The same two list readers on the value at the top itself.
int luahelp_getfaces(lua_State* L);
std::set<std::string> luahelp_getstrings(lua_State* L);

// Setters assign table[key] on the table at the top (metamethods take part). A value
// on top that is not a table is reported and left alone.
void luahelp_table_setstring(lua_State* L, const std::string& key, const std::string& text);
void luahelp_table_setnumber(lua_State* L, const std::string& key, double value);
void luahelp_table_setboolean(lua_State* L, const std::string& key, bool value);
void luahelp_table_setrpos(lua_State* L, const std::string& key, const vecco<double, 3>& value);
void luahelp_table_setnewtable(lua_State* L, const std::string& key);
void luahelp_table_clear(lua_State* L, const std::string& key);

// Follows path (names ended by a null pointer) from a global through its fields.
// Leaves one value pushed on success (the table reached); nothing for an empty
// path; the global itself when it is no table; the last table and the value that
// is no table when a later name fails. Callers must check the top before use.
void luahelp_get_path_table(lua_State* L, const char* const* path);
