#include "script/regular_module_loaders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "script/regular_file_io.h"
#include "util/regular_file.h"

namespace {

// Every '?' of a template replaced by the module's name, as Lua's searchers fill it in.
std::string fill_template(const std::string& path_template, const std::string& name) {
    std::string filled;
    for (const char c : path_template) {
        if (c == '?')
            filled += name;
        else
            filled += c;
    }
    return filled;
}

// Lua's own searcher (upvalue 1) called with the first `arguments` values of the stack; its
// one result is left on top.
int call_lua_searcher(lua_State* L, int arguments) {
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= arguments; ++i) lua_pushvalue(L, i);
    lua_call(L, arguments, 1);
    return 1;
}

// Lua's searcher, run with the package field it searches set to the one template that names
// the file found, so that it takes that file and no other. The field is given back whatever
// the searcher did, before its error, if any, goes on.
int search_only(lua_State* L, int arguments, int package, const char* field,
                const std::string& found_template) {
    lua_getfield(L, package, field);
    const int kept = lua_gettop(L);
    lua_pushlstring(L, found_template.data(), found_template.size());
    lua_setfield(L, package, field);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= arguments; ++i) lua_pushvalue(L, i);
    const int status = lua_pcall(L, arguments, 1, 0);
    lua_pushvalue(L, kept);
    lua_setfield(L, package, field);
    if (status != 0) return lua_error(L);
    return 1;
}

// Upvalues: Lua's searcher, the package field of its templates ("path" or "cpath"), and
// whether it looks for the module's root (the name up to its first dot) as the searcher of
// C libraries that hold several modules does.
int regular_module_searcher(lua_State* L) {
    const int arguments = lua_gettop(L);
    std::string name = luaL_checkstring(L, 1);
    if (lua_toboolean(L, lua_upvalueindex(3))) {
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) return 0;  // a root module is the other searcher's
        name.resize(dot);
    }
    for (char& c : name)
        if (c == '.') c = '/';
    const char* field = lua_tostring(L, lua_upvalueindex(2));
    lua_getfenv(L, lua_upvalueindex(1));  // the package table Lua's searcher reads
    const int package = lua_gettop(L);
    lua_getfield(L, package, field);
    const char* templates = lua_tostring(L, -1);
    // Lua's searcher says that the field must be a string.
    if (templates == nullptr) return call_lua_searcher(L, arguments);
    std::string tried;
    for (const char* at = templates; *at != '\0';) {
        const char* end = std::strchr(at, ';');
        if (end == nullptr) end = at + std::strlen(at);
        if (end == at) {
            ++at;
            continue;
        }
        const std::string path_template(at, end);
        at = end;
        const std::string file = fill_template(path_template, name);
        const regular_file taken = open_regular_file(file, O_RDONLY);
        if (taken.is_open()) ::close(taken.fd);
        // fopen opens a folder for reading, so Lua's searcher takes one and names it when it
        // cannot load it; so does this one.
        if (taken.is_open() || taken.error == EISDIR)
            return search_only(L, arguments, package, field, path_template);
        if (taken.not_regular) {
            report_not_regular("require", file);
            tried += "\n\tfile '" + file + "' is not a regular file";
        } else {
            tried += "\n\tno file '" + file + "'";
        }
    }
    lua_pushlstring(L, tried.data(), tried.size());
    return 1;
}

void guard_searcher(lua_State* L, int index, const char* field, bool by_root) {
    lua_rawgeti(L, -1, index);
    if (!lua_iscfunction(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, field);
    lua_pushboolean(L, by_root);
    lua_pushcclosure(L, regular_module_searcher, 3);
    lua_rawseti(L, -2, index);
}

}  // namespace

void open_regular_module_loaders(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        guard_searcher(L, 2, "path", false);
        guard_searcher(L, 3, "cpath", false);
        guard_searcher(L, 4, "cpath", true);
    }
    lua_settop(L, top);
}
