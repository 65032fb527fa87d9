/*
 * Reads the docs and README as text and picks out the pieces that tests compare with the engine: a
 * section under a heading, a table row by its leading cells, the first fenced Lua block, or a
 * whole text with whitespace folded. Every guide helper rereads docs/lua-api.md on each call
 * through section. registered_names builds two fresh Lua states and compares their globals to list
 * what the game adds or replaces.
 */
#include "guide_text.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "lua.hpp"
#include "nisk/script_api.h"
#include "script_api/game.h"
#include "gtest/gtest.h"

std::string read_file(const std::filesystem::path& path) {
    // Binary mode keeps line ends as written, so "\n" searches see the file's own bytes.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string guide() {
    return read_file(OSSAWAY_SOURCE_DIR "/docs/lua-api.md");
}

// The guide's section that starts with the heading, up to the next heading of its level.
std::string section(const std::string& text, const std::string& heading) {
    // The newlines on both sides make only a whole heading line match; the returned text begins
    // with that newline.
    const size_t start = text.find("\n" + heading + "\n");
    if (start == std::string::npos) return "";
    // The level is the hashes plus one blank: "## The log" gives "## ", so "### " subheadings stay
    // inside the section.
    const std::string level = heading.substr(0, heading.find(' ') + 1);
    const size_t end = text.find("\n" + level, start + heading.size() + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string folded_section(const std::string& heading) {
    return std::regex_replace(section(guide(), heading), std::regex("\\s+"), " ");
}

namespace {

std::string row_in(const std::string& text, const std::string& heading,
                   const std::string& first_cells) {
    // Returns the first row with the given prefix; an absent heading or row gives "".
    std::istringstream rows(section(text, heading));
    for (std::string row; std::getline(rows, row);)
        if (row.rfind(first_cells, 0) == 0) return row;
    return "";
}

}  // namespace

std::string row_of(const std::string& heading, const std::string& first_cells) {
    return row_in(guide(), heading, first_cells);
}

std::string readme_row_of(const std::string& heading, const std::string& first_cells) {
    return row_in(read_file(OSSAWAY_SOURCE_DIR "/README.md"), heading, first_cells);
}

std::string folded_readme() {
    return std::regex_replace(read_file(OSSAWAY_SOURCE_DIR "/README.md"), std::regex("\\s+"), " ");
}

std::string folded_tutorial() {
    return std::regex_replace(read_file(OSSAWAY_SOURCE_DIR "/docs/tutorial.md"), std::regex("\\s+"),
                              " ");
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string example_after(const std::string& heading) {
    // The lazy match stops at the first closing fence, so only the first Lua block is taken.
    static const std::regex block("```lua\\n([\\s\\S]*?)```");
    const std::string part = section(guide(), heading);
    std::smatch found;
    return std::regex_search(part, found, block) ? found[1].str() : "";
}

// Global C functions (and the "ui" table's entries) of a state with the game's functions
// registered that a state with only Lua's own libraries lacks or holds differently.
std::set<std::string> registered_names() {
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    nisk::script_register_callbacks(L, "ui");
    // Stdout is captured so register_callbacks' printing stays out of the test output.
    testing::internal::CaptureStdout();
    game::register_callbacks(L);
    testing::internal::GetCapturedStdout();
    std::set<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) {
            const std::string name = lua_tostring(L, -2);
            lua_getglobal(plain, name.c_str());
            // A global holding the same C function pointer as in the plain state is Lua's own and
            // is left out.
            const bool same =
                lua_iscfunction(plain, -1) && lua_tocfunction(plain, -1) == lua_tocfunction(L, -1);
            lua_pop(plain, 1);
            if (!same) names.insert(name);
        }
        lua_pop(L, 1);
    }
    lua_getglobal(L, "ui");
    lua_pushnil(L);
    // With nil pushed, the "ui" table sits at -2; every string key is listed, whatever its value.
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING) names.insert(std::string("ui.") + lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    lua_close(L);
    lua_close(plain);
    return names;
}
