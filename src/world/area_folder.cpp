// The area's folder under "world/" and the numbered snapshots of its script data.
#include "util/filehelp.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/lua_value_record.h"
#include "util/ofstream_atomic.h"
#include "world/area.h"

std::string area::guarantee_area_dir() {
    const std::string dir = "world/" + name;
    if (loader) loader->guarantee_dir(dir);
    return dir;
}

int area::get_latest_table_version_id(const std::string& dir) {
    int n = 0;
    while (fexist(dir + std::to_string(n) + ".dat")) ++n;
    return n - 1;
}

int area::save_table_version() {
    const std::string dir = guarantee_area_dir() + "/table_versions/";
    if (loader) loader->guarantee_dir(dir);
    const int version = get_latest_table_version_id(dir) + 1;
    if (!lua_state) {
        log_report('*', "area save table version fatal: area ``", name, "'' has no script state");
        return version;
    }
    ofstream_atomic out(dir + std::to_string(version) + ".dat");
    // world[name].data; a missing table on the way reads as nil, which writes the nil record.
    lua_getglobal(lua_state, "world");
    for (const std::string& key : {name, std::string("data")}) {
        if (lua_istable(lua_state, -1)) {
            lua_getfield(lua_state, -1, key.c_str());
        } else {
            lua_pushnil(lua_state);
        }
    }
    fput_lua_object(lua_state, -1, out);
    lua_pop(lua_state, 3);
    out.close();
    return version;
}

int area::restore_table_version() {
    log_report('-', "area restore table: not implemented!");
    return -1;
}
