// The area's folder under "world/" and the numbered snapshots of its script data, the table
// versions: world[name].data written as one Lua value record to "table_versions/N.dat".
#include <climits>
#include <filesystem>

#include "util/filehelp.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/ofstream_atomic.h"
#include "util/save_transaction.h"
#include "world/area.h"

// The folder "world/"+name must resolve to an absolute path, no component of the name may pass the
// component limit, and the folder plus a separator plus one full-length component must stay under
// the safe total, so any file name up to that limit still fits inside it.
bool area_name_fits(const std::string& name) {
    std::error_code error;
    const std::string folder = std::filesystem::absolute("world/" + name, error).string();
    return !error && longest_path_component(name) <= max_path_component_bytes &&
           folder.size() + 1 + max_path_component_bytes < max_safe_name_bytes;
}

std::string area::guarantee_area_dir() {
    const std::string dir = "world/" + name;
    if (loader) loader->guarantee_dir(dir);
    return dir;
}

std::string area::guarantee_table_versions_dir() {
    const std::string dir = guarantee_area_dir() + "/table_versions/";
    if (loader) loader->guarantee_dir(dir);
    return dir;
}

// Counts up from 0 while N.dat exists and returns the last one found, or -1 when 0.dat is missing.
// The first gap ends the count: with 0, 1 and 3 present the result is 1. The INT_MAX bound keeps
// ++n from overflowing.
int area::get_latest_table_version_id(const std::string& dir) {
    int n = 0;
    while (n < INT_MAX && fexist(get_table_version_path(dir, n))) ++n;
    return n - 1;
}

std::string area::get_table_version_path(const std::string& dir, int n) {
    return dir + std::to_string(n) + ".dat";
}

std::string area::get_table_version_path_latest(const std::string& dir) {
    const int latest = get_latest_table_version_id(dir);
    // An empty path means the folder holds no versions yet.
    return latest < 0 ? std::string() : get_table_version_path(dir, latest);
}

std::string area::get_table_version_path_new(const std::string& dir) {
    // With no versions, -1 + 1 gives 0, so the first new file is 0.dat.
    return get_table_version_path(dir, get_latest_table_version_id(dir) + 1);
}

bool area::push_script_field(const char* field, const char* who, bool must_be_table) {
    lua_State* L = lua_state;
    if (!L) {
        log_report('*', who, " fatal: area ``", name, "'' has no script state");
        return false;
    }
    // On success exactly one value, world[name][field], is left above this height; on failure the
    // stack is put back here.
    const int top = lua_gettop(L);
    lua_getglobal(L, "world");
    if (!lua_istable(L, -1)) {
        log_report('*', who, " fatal: global world isn't a table");
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, -1, name.c_str());
    if (!lua_istable(L, -1)) {
        log_report('*', who, " fatal: world[``", name, "''] isn't a table");
        lua_settop(L, top);
        return false;
    }
    lua_getfield(L, -1, field);
    // When must_be_table is false, nil or any other value passes and is pushed.
    if (must_be_table && !lua_istable(L, -1)) {
        log_report('*', who, " fatal: world[``", name, "''].", field, " isn't a table");
        lua_settop(L, top);
        return false;
    }
    // The stack holds world, world[name] and the field from top+1 upward; the field replaces
    // world, and the settop drops world[name].
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return true;
}

bool area::save_table(std::ostream& out) {
    if (!push_script_field("data", "area save table", false)) return false;
    // The stream's state is left for the caller to check, as save_table_version does after close.
    fput_lua_object(lua_state, -1, out);
    lua_pop(lua_state, 1);
    return true;
}

int area::save_table_version() {
    // A refusal writes nothing and returns -1.
    if (save_refused_after_data_failure("a table version of area ``" + name + "''")) return -1;
    const std::string dir = guarantee_table_versions_dir();
    const int version = get_latest_table_version_id(dir) + 1;
    // Checked before the file opens, so that a missing table leaves no new version behind.
    if (!push_script_field("data", "area save table version", false)) return -1;
    lua_pop(lua_state, 1);
    ofstream_atomic out(get_table_version_path(dir, version));
    save_table(out);
    out.close();
    // Returns the new version number, or -1 when the stream failed.
    return out.fail() ? -1 : version;
}

int area::restore_table_version() {
    // Always -1: no version is read back.
    log_report('-', "area restore table: not implemented!");
    return -1;
}
