/*
 * Builds a block grid from a Lua description table and answers questions about its stacks. Each
 * entry whose value is a table becomes a block type, and its texgen field is stored in a per-grid
 * global table that the registry also holds. The destructor can therefore tell whether that global
 * is still its own before clearing it. A block's texture offsets come from the script through the
 * begin, call and end protocol, or else from a fixed hash of its cell. A transform is split in
 * two: ask_blockgrid_destinations touches no grid, and move_stacks then applies its answer. init
 * must run before anything else, since it sizes cells, roof_cells and the 64 cube meshes.
 */
#include "terrain/blockgrid.h"

#include <algorithm>
#include <cmath>

#include "terrain/label_table.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/lua_main_state.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/to_int.h"

namespace {

// The text that names a block type: keys are read from a copy, since converting the
// traversal key itself in place would break lua_next. Keys that are neither text nor
// numbers have no text form and name no type.
bool key_text(lua_State* L, std::string& text) {
    const int kind = lua_type(L, -2);
    // A boolean key names the type "true" or "false" spelled out, since lua_tolstring gives no
    // text for a boolean.
    if (kind == LUA_TBOOLEAN) {
        text = lua_toboolean(L, -2) ? "true" : "false";
        return true;
    }
    if (kind != LUA_TSTRING && kind != LUA_TNUMBER) return false;
    lua_pushvalue(L, -2);
    size_t length = 0;
    const char* chars = lua_tolstring(L, -1, &length);
    text.assign(chars, length);
    // One value pushed and one popped, so the key and value are back at -2 and -1 for the caller's
    // lua_next.
    lua_pop(L, 1);
    return true;
}

// fmod(factor * c, m) for a cell coordinate: the product is a whole number, so integer
// arithmetic gives the same remainder, sign of zero included, at a small part of fmod's cost
// (fmod alone took over a second for the largest stack map's five million blocks).
double remainder_of(long long factor, int c, int m) {
    const long long product = factor * c;
    const long long r = product % m;
    // C++ % truncates toward zero like fmod, so the sign follows the product: factor 15242 and c =
    // -1 give -15242 % 77 = -73, as fmod does. Only a zero left by a negative product needs its
    // sign put back by hand. Products stay far inside long long, since the largest factor times an
    // int is about 1.1e14.
    return r == 0 && product < 0 ? -0.0 : double(r);
}

// Texture offsets that depend on the cell alone, so the same cell always looks the same.
void gridpos_to_random_texcoord(const vecco<int, 3>& cell, float& u, float& v) {
    const int x = cell[0], y = cell[1], level = cell[2];
    // Each term lies in (-1, 1), so u and v lie in (-3, 3); cell (1, 0, 0) gives u = 73 / 77,
    // about 0.948, with the y and level terms 0.
    u = static_cast<float>(remainder_of(15242, x, 77) / 77 + remainder_of(22133, y, 91) / 91 +
                           remainder_of(48974, level, 55) / 55);
    v = static_cast<float>(remainder_of(32154, x, 61) / 61 + remainder_of(44233, y, 51) / 51 +
                           remainder_of(11867, level, 86) / 86);
}

}  // namespace

void blockgrid::block_type::init(const std::string& grid, const std::string& type,
                                 const std::string& texgen, const vecco<int, 2>& size,
                                 lua_State* L) {
    name = type;
    walkthrough_flag = luahelp_table_getboolean(L, "walkthrough_flag", false);
    floor_flag = luahelp_table_getboolean(L, "floor_flag", false);
    transparent_flag = luahelp_table_getboolean(L, "transparent_flag", false);
    invisible_flag = luahelp_table_getboolean(L, "invisible_flag", false);
    gleaming_flag = luahelp_table_getboolean(L, "gleaming_flag", false);
    skip_faces = luahelp_table_getfaces(L, "skip_faces");
    // The label is registered under "grid/type", so types of the same name in different grids get
    // separate labels.
    label_id =
        blocklabel::get_label_id(blocklabel::label_block, grid + "/" + type, walkthrough_flag);
    step_sample = luahelp_table_getstring(L, "step_sample", "");
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    // Without a texture name or without a loader the handle stays empty, and the type is then left
    // out of render_full.
    if (!texture_name.empty() && loader) texture = loader->load_texture(texture_name, true);

    // texgen_table[type] = description.texgen, whatever it holds.
    lua_getglobal(L, texgen.c_str());
    // Stack here: texgen table at -1, description at -2. After the name is pushed, the description
    // is at -3. lua_rawset stores table[type] = texgen and pops both, even when texgen is nil or
    // no function. A global that is not a table is simply popped below.
    if (lua_istable(L, -1)) {
        lua_pushlstring(L, type.data(), type.size());
        lua_getfield(L, -3, "texgen");
        has_texgen = lua_isfunction(L, -1);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);

    // A section is made when it first holds a drawn block (see compile_render_lists).
    const int count = ((size[0] + 9) / 10) * ((size[1] + 9) / 10);
    sections.assign(size_t(count), ref<block_section>());
}

blockgrid::~blockgrid() {
    // Without a state or a registered table there is nothing to release.
    if (!lua || texgen_table_ref == LUA_NOREF) return;
    // Another grid of the same name may have put its own table there since.
    lua_getglobal(lua, texgen_table_name.c_str());
    lua_rawgeti(lua, LUA_REGISTRYINDEX, texgen_table_ref);
    const bool own = lua_rawequal(lua, -1, -2);
    lua_pop(lua, 2);
    if (own) {
        lua_pushnil(lua);
        lua_setglobal(lua, texgen_table_name.c_str());
    }
    // The registry reference is always dropped, whether or not the global was still this grid's.
    luaL_unref(lua, LUA_REGISTRYINDEX, texgen_table_ref);
}

void blockgrid::init(const std::string& grid_name, int grid_width, int grid_height, lua_State* L,
                     const blockgrid_script_calls& calls) {
    name = grid_name;
    // Negative sizes give an empty grid of no cells.
    width = std::max(grid_width, 0);
    height = std::max(grid_height, 0);
    // Kept for the texture-offset calls: a coroutine may add the grid, so keep the main state.
    lua = main_lua_state(L);
    script = calls;
    texgen_table_name = "blockgrid_" + name + "_texgen";
    lua_newtable(L);
    lua_pushvalue(L, -1);
    texgen_table_ref = luaL_ref(L, LUA_REGISTRYINDEX);
    // After these four calls the stack is as before, so the description table is back at -1 for
    // the loop below. A grid of the same name made earlier loses the global to this one.
    lua_setglobal(L, texgen_table_name.c_str());

    air_type_id = -1;
    types.clear();
    // A description that is not a table gives a grid with no types and no air type.
    if (lua_istable(L, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            std::string type_name;
            const bool named = key_text(L, type_name);
            // The Lua type name serves only to name the entry in the warning.
            if (!named) type_name = lua_typename(L, lua_type(L, -2));
            if (!named || !lua_istable(L, -1)) {
                log_report('!', "blockgrid init warning: block type ``", type_name,
                           "'' not specified with a table");
                lua_pop(L, 1);
                continue;
            }
            // The id is the index this type is about to take in types.
            if (type_name == "air") air_type_id = int(types.size());
            block_type type;
            type.init(name, type_name, texgen_table_name, {width, height}, L);
            types.push_back(std::move(type));
            lua_pop(L, 1);
        }
    }

    cells.assign(size_t(width) * height, {});
    roof_active = false;
    roof_level = 0;
    roof_cells.assign(size_t(width) * height, 0);

    block_objects.clear();
    rngen rng;
    // A fixed seed makes the 64 cubes the same on every run. Cube m is the one drawn for a block
    // whose face_skips is m, so every six-bit mask has one.
    rng.seed(20);
    for (int m = 0; m < 64; ++m) {
        mesh::object obj;
        mesh::make_cube(obj, {0.5, 0.5, 0.25}, {0.5, 0.5, 0.25}, rng, m, mesh::cube_texture_none);
        block_objects.push_back(std::move(obj));
    }
    // Marked stale so the first draw outside build mode sorts the blocks into sections.
    lists_dirty = true;
    phase = 0;
}

ref<blockgrid> generate_blockgrid(const std::string& name, int width, int height, lua_State* L,
                                  const blockgrid_script_calls& calls) {
    ref<blockgrid> grid(new blockgrid);
    grid->init(name, width, height, L, calls);
    return grid;
}

// type_id must index types, since it is not checked here.
void blockgrid::init_block(block& b, int type_id, const vecco<int, 3>& cell) {
    b.type = type_id;
    const block_type& type = types[type_id];
    if (type.has_texgen) {
        b.u = b.v = 0;
        if (!script.begin || script.begin(lua, texgen_table_name, type.name) != 0) {
            log_line('*', "blockgrid init block fatal: no texgen function found");
        } else {
            lua_pushnumber(lua, cell[0]);
            lua_pushnumber(lua, cell[1]);
            lua_pushnumber(lua, cell[2]);
            // The result of call goes unchecked: after a failure it leaves nils, which the checks
            // below skip, so u and v stay 0.
            script.call(lua, 3, 2);
            if (lua_isnumber(lua, -2)) b.u = static_cast<float>(lua_tonumber(lua, -2));
            if (lua_isnumber(lua, -1)) b.v = static_cast<float>(lua_tonumber(lua, -1));
            lua_pop(lua, 2);
            script.end(lua);
        }
    } else {
        gridpos_to_random_texcoord(cell, b.u, b.v);
    }
    b.rendered = true;
    // Cleared here; update_face_skips works out the real value from the neighbours.
    b.face_skips = 0;
    b.skip_faces = static_cast<std::uint8_t>(type.skip_faces & 63);
}

int blockgrid::find_block_type_id(const std::string& type_name) const {
    // A linear scan; a missing name and the first type both give 0.
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i].name == type_name) return int(i);
    return 0;
}

void blockgrid::get_stack(int x, int y, std::vector<std::string>& names) const {
    if (!inside(x, y)) return;
    for (const block& b : stack(x, y))
        names.push_back(b.type >= 0 && b.type < int(types.size()) ? types[b.type].name : "");
}

void blockgrid::trim_stacks() {
    // Without an air type nothing is trimmed. Only air at a stack's top goes; air between solid
    // blocks stays.
    if (air_type_id < 0) return;
    for (std::vector<block>& s : cells)
        while (!s.empty() && is_block_air(s.back())) s.pop_back();
}

const blockgrid::block_type* blockgrid::type_of(const block& b, const char* query) const {
    if (b.type >= 0 && b.type < int(types.size())) return &types[b.type];
    if (std::string(query) == "walkthrough")
        log_line('*', "blockgrid is block walkthrough fatal: type id of block out of range");
    else
        log_report('*', "blockgrid is block ", query, " fatal: type id ", b.type,
                   " of block out of range");
    return nullptr;
}

bool blockgrid::is_block_walkthrough(const block& b) const {
    const block_type* type = type_of(b, "walkthrough");
    return type && type->walkthrough_flag;
}

bool blockgrid::is_block_floor(const block& b) const {
    const block_type* type = type_of(b, "floor");
    return type && type->floor_flag;
}

bool blockgrid::is_block_transparent(const block& b) const {
    const block_type* type = type_of(b, "transparent");
    return type && type->transparent_flag;
}

bool blockgrid::is_block_invisible(const block& b) const {
    const block_type* type = type_of(b, "invisible");
    return type && type->invisible_flag;
}

bool blockgrid::is_gridpos_solid(int x, int y, int level) const {
    if (!inside(x, y) || level < 0) return false;
    const std::vector<block>& s = stack(x, y);
    // A level above the stack's top is open space, not solid.
    return level < int(s.size()) && !is_block_walkthrough(s[level]);
}

std::optional<std::vector<vecco<int, 2>>> ask_blockgrid_destinations(
    lua_State* L, int width, int height, const blockgrid_script_calls& calls) {
    if (!lua_isfunction(L, -1) || !calls.call) {
        log_line('*', "blockgrid transform loc fatal: no function to call, the stacks stay");
        return std::nullopt;
    }
    std::vector<vecco<int, 2>> destinations;
    destinations.reserve(size_t(std::max(width, 0)) * std::max(height, 0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The function is copied for each call, so the original stays on top for the next cell
            // and for the caller.
            lua_pushvalue(L, -1);
            lua_pushnumber(L, x);
            lua_pushnumber(L, y);
            const bool failed = calls.call(L, 2, 2) != 0;
            const int nx = to_int_clamped(lua_tonumber(L, -2));
            const int ny = to_int_clamped(lua_tonumber(L, -1));
            // The results are read and popped even after a failure, so the Lua stack ends the same
            // on both paths.
            lua_pop(L, 2);
            if (failed) {
                log_line('*',
                         "blockgrid transform loc fatal: the function failed, the stacks stay");
                return std::nullopt;
            }
            // An out-of-range answer is kept; move_stacks then drops that stack.
            if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                log_report('!', "blockgrid transform loc warning: destination position ", nx, ", ",
                           ny, " out of range");
            destinations.push_back({nx, ny});
        }
    }
    return destinations;
}

bool blockgrid::move_stacks(const std::vector<vecco<int, 2>>& destinations) {
    if (destinations.size() != cells.size()) return false;
    // Cells that no stack is sent to end empty. When two cells send to one destination, the later
    // one in row order wins: if cells 0 and 1 both go to (0, 0), (0, 0) ends with cell 1's stack.
    std::vector<std::vector<block>> moved(cells.size());
    for (size_t i = 0; i < destinations.size(); ++i) {
        const vecco<int, 2>& to = destinations[i];
        if (inside(to[0], to[1])) moved[size_t(to[1]) * width + to[0]] = cells[i];
    }
    cells.swap(moved);
    lists_dirty = true;
    return true;
}

void blockgrid::check_neighbour(int z0, int z1, const vecco<int, 2>& cell, int dx, int dy,
                                std::vector<vecco<int, 2>>& out) const {
    const int x = cell[0] + dx, y = cell[1] + dy;
    if (!inside(x, y)) return;
    const std::vector<block>& s = stack(x, y);
    // A cell with a non-zero roof value or an empty stack is never added.
    if (roof_cells[size_t(y) * width + x] != 0 || s.empty()) return;
    bool below_is_floor = true;
    // A neighbour is added at the first level of [z0, z1) that is above its stack or is air. A
    // floor resting on a non-floor in that range ends the search with nothing added;
    // below_is_floor starts true, so the first level may be a floor. Example: z0 = 2, z1 = 4 on a
    // three-block stack with a non-floor at 2 adds the cell at z = 3.
    for (int z = z0; z < z1; ++z) {
        if (z < 0 || z >= int(s.size()) || is_block_air(s[z])) {
            out.push_back({x, y});
            return;
        }
        const bool floor = is_block_floor(s[z]);
        if (floor && !below_is_floor) return;
        below_is_floor = floor;
    }
}

void blockgrid::update(double dt) {
    // The phase runs once every 5 seconds: 0.9 plus 0.2 gives 1.1, which wraps to 0.1.
    phase = std::fmod(phase + 0.2 * dt, 1.0);
}
