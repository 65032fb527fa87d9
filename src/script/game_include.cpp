#include "script/game_include.h"

#include "script/args.h"
#include "script/protected_call.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/safe_name.h"

namespace game {

namespace {

struct run_messages {
    const char* unreadable;
    const char* failed;
};

const run_messages include_messages = {"script include fatal: couldn't include ",
                                       "game script include warning: couldn't dofile "};
const run_messages dofile_messages = {"script dofile fatal: couldn't load block for  ",
                                      "game script dofile warning: couldn't dofile "};

// Reads, compiles and runs one script file protected; true when it ran to its end.
// Leaves the Lua stack as it was and drops whatever the chunk returned.
bool run_file(lua_State* L, const std::string& path, const run_messages& messages) {
    byte_vector bytes;
    if (!loader || loader->read(bytes, path) != 0) {
        log_line('!', messages.unreadable + ("``" + path + "''"));
        return false;
    }
    int top = lua_gettop(L);
    const char* text = bytes.empty() ? "" : reinterpret_cast<const char*>(bytes.data());
    int status = LUA_ERRSYNTAX;
    // Lua 5.1 does not verify precompiled chunks, and a crafted one corrupts the state.
    if (!bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) {
        lua_pushliteral(L, "precompiled chunks are not loaded");
    } else {
        status = luaL_loadbuffer(L, text, bytes.size(), path.c_str());
    }
    if (status == 0) status = protected_call(L, 0, 0);
    if (status == 0) return true;
    std::string error = error_text(L, -1);
    lua_settop(L, top);
    log_line('!', messages.failed + ("``" + path + "''"));
    log_line('!', "--- " + error);
    return false;
}

// LIB is read and written raw: no script metamethod can raise while the engine, outside
// any protected call, checks whether a script has run.
void include_once(lua_State* L, const std::string& path) {
    lua_pushliteral(L, "LIB");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        log_line('*', "script include fatal: global ``LIB'' isn't a table, not including ``" +
                          path + "''");
        return;
    }
    lua_pushlstring(L, path.data(), path.size());
    lua_rawget(L, -2);
    bool has_run = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!has_run && run_file(L, path, include_messages)) {
        lua_pushlstring(L, path.data(), path.size());
        lua_pushboolean(L, 1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

// Script names become archive and loose-file paths, so they pass the shared name check.
bool name_allowed(const std::string& name, const char* operation) {
    if (is_safe_relative_name(name)) return true;
    log_line('*', std::string(operation) + " fatal: refused unsafe script name ``" + name + "''");
    return false;
}

}  // namespace

void include(lua_State* L, const std::string& name) {
    if (name_allowed(name, "script include")) include_once(L, "game/" + name + ".lua");
}

void lib(lua_State* L, const std::string& name) {
    if (name_allowed(name, "script lib")) include_once(L, "game/lib/" + name + ".lua");
}

void dofile(lua_State* L, const std::string& name) {
    if (name_allowed(name, "script dofile")) run_file(L, "game/" + name + ".lua", dofile_messages);
}

int script_lib(lua_State* L) {
    lib(L, text_arg(L, 1));
    return 0;
}

int script_include(lua_State* L) {
    include(L, text_arg(L, 1));
    return 0;
}

int script_dofile(lua_State* L) {
    dofile(L, text_arg(L, 1));
    return 0;
}

}  // namespace game
