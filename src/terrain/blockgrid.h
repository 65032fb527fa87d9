// A named field of width x height cells, each a stack of half-unit blocks of script-defined
// types; it draws itself from per-type 10 x 10 sections, each a list of its drawn blocks
// expanded into vertex arrays as it is drawn, and hides what lies above the viewer's head
// under a roof. The engine-to-script calls it makes (texture offsets, transforms) go through
// the call protocol handed in by the script layer, so this library never reaches upward. Main
// thread only; the last handle must go while the Lua state is open (it removes its
// texture-offset table).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lua.hpp"
#include "terrain/mesh.h"
#include "util/ref.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class blocksurf;

// A grid has at most this many block types. Each type has a drawing section for every
// 10 x 10 cells, made only once the section holds a block to draw: an empty grid of 256 types
// at the largest area side costs about 3 MB, and a section that is drawn about 100 bytes and
// 4 bytes a drawn block.
constexpr int max_block_types = 256;

// A section is drawn from arrays of at most this many vertices at a time (2 MB), whole
// triangles each, so drawing never holds more than one batch however tall its stacks.
constexpr std::size_t block_draw_batch_vertices = 65535;

// The engine-to-script call protocol as the script layer provides it: begin pushes table and
// function (0) or reports and pushes nothing (-1); call runs the value below the arguments
// and returns 0, or non-zero after a reported error with nils standing in for the results;
// end pops the table. A grid without them makes no script call.
struct blockgrid_script_calls {
    int (*begin)(lua_State*, std::string_view table, std::string_view func) = nullptr;
    int (*call)(lua_State*, int nargs, int nresults) = nullptr;
    void (*end)(lua_State*) = nullptr;
};

// What one drawing of the grid draws, chosen by the caller from its render pass: the
// textured or the untextured lists, whether a stale list may be rebuilt now (not while the
// shadow is captured), the view's six frustum planes and whether the build mode is on.
struct blockgrid_view {
    bool untextured = false;
    bool may_rebuild = true;
    bool build_mode = false;
    const double (*frustum)[4] = nullptr;  // (a, b, c, d), inside where ax+by+cz+d > 0
};

class blockgrid {
  public:
    TRACER_STRUCT(blockgrid);

    // 16 bytes: the largest stack map holds five million of them. Only the six face bits of
    // the two masks are ever read.
    struct block {
        int type = 0;
        float u = 0, v = 0;
        bool rendered = true;
        std::uint8_t face_skips = 0;
        std::uint8_t skip_faces = 0;
    };

    // The drawn blocks of one type in 10 x 10 cells, in drawing order (row by row, each
    // stack bottom first). A section keeps no vertices: a grid of five million blocks would
    // need gigabytes of them, more than the frame that made them could afford to fill.
    struct block_section {
        bool rendered = false;
        vecco<double, 3> centre;
        double radius = 0;
        int type = 0;
        vecco<int, 2> origin;  // the section's first cell
        // A block's cell inside the section (dy * 10 + dx) in the low 7 bits, its level above.
        std::vector<std::uint32_t> drawn;
    };

    struct block_type {
        std::string name;
        bool walkthrough_flag = false;
        bool floor_flag = false;
        bool transparent_flag = false;
        bool invisible_flag = false;
        bool gleaming_flag = false;
        ref<::texture> texture;
        bool has_texgen = false;
        int skip_faces = 0;
        int label_id = 0;
        std::string step_sample;
        // One per 10 x 10 cells, row by row; an empty handle until the section first holds a
        // block to draw (most types of a large grid never reach most sections).
        std::vector<ref<block_section>> sections;

        // Fills the type from its table on top of the Lua stack (left there) and stores its
        // texture-offset function in the table named texgen.
        void init(const std::string& grid, const std::string& type, const std::string& texgen,
                  const vecco<int, 2>& size, lua_State* L);
    };

    bool roof_active = false;
    std::string name;
    int width = 0, height = 0;
    lua_State* lua = nullptr;
    blockgrid_script_calls script;
    std::vector<ref<block_section>> visible_sections;
    std::vector<block_type> types;
    int air_type_id = -1;
    std::vector<std::vector<block>> cells;
    std::vector<mesh::object> block_objects;
    bool lists_dirty = true;
    // Blocks the last rebuild of the sections looked at: each block once, however many types.
    std::size_t blocks_scanned = 0;
    std::string texgen_table_name;
    int roof_level = 0;
    std::vector<int> roof_cells;
    double phase = 0;

    blockgrid() = default;
    blockgrid(const blockgrid&) = delete;
    blockgrid& operator=(const blockgrid&) = delete;
    virtual ~blockgrid();

    // The description table of block types is on top of the Lua stack and stays there.
    void init(const std::string& grid_name, int grid_width, int grid_height, lua_State* L,
              const blockgrid_script_calls& calls);
    void init_block(block& b, int type_id, const vecco<int, 3>& cell);
    // The first type of that exact name; 0 (the first type) when there is none.
    int find_block_type_id(const std::string& type_name) const;
    // Appends the type names of the stack, bottom first; nothing outside the grid.
    void get_stack(int x, int y, std::vector<std::string>& names) const;
    void trim_stacks();

    // The type flags of a block; a type id outside the table is reported and reads false.
    bool is_block_walkthrough(const block& b) const;
    bool is_block_floor(const block& b) const;
    bool is_block_transparent(const block& b) const;
    bool is_block_invisible(const block& b) const;
    bool is_block_air(const block& b) const { return b.type == air_type_id; }
    bool is_gridpos_solid(int x, int y, int level) const;

    // Moves the stack of cell i (row by row) to destinations[i]; a destination outside the
    // grid drops its stack. False, with nothing moved, unless there is one per cell.
    bool move_stacks(const std::vector<vecco<int, 2>>& destinations);

    // Editing stays unbuilt: these leave the grid (and the set) as they are.
    void push(int, int, const std::string&) {}
    void pop(int, int) {}
    void copy(int, int, int, int) {}
    void set_stack(int, int, const std::vector<std::string>&) {}
    void fill(int, int, int, int) {}
    void get_fill_set(int, int, std::set<vecco<int, 2>>&) {}
    void check_neighbour(int z0, int z1, const vecco<int, 2>& cell, int dx, int dy,
                         std::vector<vecco<int, 2>>& out) const;

    void update(double dt);
    void visibility_refresh_update() {}

    // Stack maps: the block type names and every stack. Saving trims the stacks first.
    void save_stackmap(std::ostream& out);
    // Reads a whole file; a damaged or unfitting one is refused with a report line and
    // changes nothing. Returns whether the stacks were replaced.
    bool load_stackmap(const std::string& bytes);

    // Drawing (blockgrid_render.cpp).
    void render(const blockgrid_view& view);
    void update_render_flags(bool build_mode);
    void update_face_skips();
    // Sorts every drawn block into its type's section in one pass over the stacks; only
    // the type and section pairs that hold blocks are made.
    void compile_render_lists();
    void render_full_blocktype_section(int type, const vecco<int, 2>& from, const vecco<int, 2>& to,
                                       bool untextured);
    void render_full_blocktype(int type);
    void render_full();
    bool is_gridpos_occluding(int x, int y, int level, int transparent) const;
    bool is_gridpos_rendered(int x, int y, int level) const;
    bool update_visibility(const vecco<double, 3>& viewer, const blocksurf* unused);
    double get_visibility_roof_altitude() const { return roof_level * -0.5; }
    double get_highest_visible_floor(int x, int y) const;

    // Sections per row and per column: 10 x 10 cells each, the last ones cut at the edge.
    int sections_across() const { return (width + 9) / 10; }
    int sections_down() const { return (height + 9) / 10; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    const std::vector<block>& stack(int x, int y) const { return cells[size_t(y) * width + x]; }
    std::vector<block>& stack(int x, int y) { return cells[size_t(y) * width + x]; }

  private:
    // The compiled sections inside the view, rebuilt first when stale and allowed.
    void render_lists(const blockgrid_view& view);
    void draw_section(const block_section& section, bool untextured);
    std::vector<float> vertex_batch;   // reused from section to section and frame to frame
    int texgen_table_ref = LUA_NOREF;  // the grid's own texture-offset table, kept alive
    const block_type* type_of(const block& b, const char* query) const;
};

// A transform's first half: the cell each cell of a width x height grid goes to, row by row,
// asked of the function on top of the Lua stack (left there) through calls.call; an answer
// outside the grid is reported. Nothing when that value is no function or a call raises.
// It touches no grid, since the function may close or replace the grid it moves.
std::optional<std::vector<vecco<int, 2>>> ask_blockgrid_destinations(
    lua_State* L, int width, int height, const blockgrid_script_calls& calls);

ref<blockgrid> generate_blockgrid(const std::string& name, int width, int height, lua_State* L,
                                  const blockgrid_script_calls& calls);
