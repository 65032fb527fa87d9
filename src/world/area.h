// One named piece of the world: a tile grid of a fixed size with six neighbour names, a
// world offset and what lives in it: sprites, terrains, block grids, triggers and places
// (simulations join as their part is built). Holds its sprites through ref<sprite> in
// list order (pick name 400 + index) and by name; deleted sprites stay listed, dead and
// numbered, until clean_sprites. Main thread only.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lua.hpp"
#include "render/renderpass.h"
#include "terrain/terrain.h"
#include "terrain/terrasurf.h"
#include "terrain/blockgrid.h"
#include "terrain/blocksurf.h"
#include "util/ref.h"
#include "util/safe_name.h"
#include "util/tracer.h"
#include "util/vecco.h"
#include "world/areaside.h"
#include "world/gateway.h"
#include "world/gateway_walks.h"
#include "world/place.h"
#include "world/simulation.h"
#include "world/sprite.h"
#include "world/trigger.h"

class rstate;

// An area is at most this many tiles a side: a larger size is refused when the area opens,
// and whatever is sized from an area (explored maps, counts of its tiles) relies on it. Its
// terrains are sized from the area, so their bound is the area's.
constexpr int max_area_side = max_terrain_side;

// The longest name of a terrain or block grid: it names a file in the area's folder, and the
// longest ending the area gives such a file is ".stackmap.part".
constexpr std::size_t max_area_file_name_bytes = max_path_component_bytes - 14;
// Whether every file of an area of this name can be saved: the area's longest path, the full
// path of its folder (the working folder, "/world/", the name), "/" and a file name of
// max_path_component_bytes, is shorter than the longest path the system opens (the saves
// rename their files by their full paths), and every folder name in it is at most
// max_path_component_bytes.
bool area_name_fits(const std::string& name);

class area {
  public:
    TRACER_STRUCT(area);

    std::set<std::string> spotlight_names;
    lua_State* lua_state = nullptr;
    std::string name;
    vecco<int, 2> size;
    std::string neighbours[area_side_count];
    vecco<double, 3> world_offset;
    bool player_inside = false;
    double visibility_roof = -50;
    std::string place_render;
    std::set<std::string> area_reqs;
    // In the order added, never an empty handle; deleted ones stay until the next update.
    std::vector<ref<simulation>> simulations;
    std::vector<ref<sprite>> sprites;
    std::unordered_map<std::string, ref<sprite>> sprite_map;
    // Terrains in the order added (pick name 100 + index), and the two surfaces that
    // combine them, both of the area's size from init on.
    std::vector<ref<terrain>> terrains;
    ref<terrasurf> solid_surface;
    ref<terrasurf> visual_surface;
    std::vector<ref<blockgrid>> blockgrids;  // pick name 200 + index
    ref<blocksurf> block_surface;
    // In the order added; deleted triggers stay listed, flagged, until the area closes.
    std::vector<ref<trigger>> triggers;
    // Rebuilt from the area folder's places file at every open and reload.
    std::vector<ref<place>> places;
    // Files of the area folder that exist but could not be read whole (unreadable, damaged
    // or refused): the area's save refuses to write over them, since it would save less
    // than they hold. Emptied when the area closes.
    std::set<std::string> unread_files;
    bool closed = false;

    area();
    virtual ~area() = default;

    void init(lua_State* L, const std::string& area_name, const vecco<int, 2>& grid_size);
    void open();
    void close();
    void reload();
    // Writes the area's files even when its gateway merge (under `limits`) is refused.
    void save(const gateway::walk_limits& limits = gateway::walk_limits());

    // Lends the area to the listener as the ground under its soundables while they update.
    void update(sstate& listener, double elapsed);
    void render(rstate& rs, renderpass pass);

    // Sides outside 0 to 5 are refused with a report line.
    void set_neighbour(int side, const std::string& neighbour);
    void set_world_offset(const vecco<double, 3>& offset) { world_offset = offset; }

    void add_sprite(const ref<sprite>& s);
    void del_sprite(const ref<sprite>& s);
    void transfer_sprite(const ref<sprite>& s, area* destination, const vecco<double, 3>& position);
    void clean_sprites();
    ref<sprite> find_sprite(const std::string& sprite_name) const;
    bool has_sprite(const std::string& sprite_name) { return bool(find_sprite(sprite_name)); }
    ref<particle> find_sprite_particle(const std::string& sprite_name);
    ref<sprite> get_pick_sprite(int pick_name) const;
    void spotlight_sprites(const std::set<std::string>& names) { spotlight_names = names; }

    void refresh_visibility();
    bool get_player_inside();

    // Simulations (area_simulations.cpp). An empty handle is refused with a report line.
    void add_simulation(const ref<simulation>& s);
    // The first simulation in list order that is not deleted and bears the name; empty if none.
    ref<simulation> find_simulation(const std::string& simulation_name) const;
    // Erases the deleted simulations and updates the others, in list order.
    void update_simulations(double dt);

    // Block grids by name (area_blockgrids.cpp); a missing grid is reported by each operation.
    ref<blockgrid> find_blockgrid(const std::string& grid_name) const;
    // Appends the grid, loads its stack map when the file exists, rebuilds the block surface.
    void add_blockgrid(const ref<blockgrid>& grid);
    std::string get_blockgrid_path(const std::string& grid_name) const;
    void get_stack(const std::string& grid, int x, int y, std::vector<std::string>& names);
    void set_stack(const std::string& grid, int x, int y, const std::vector<std::string>& types);
    void get_fill_set(const std::string& grid, int x, int y, std::set<vecco<int, 2>>& cells);
    void push_block(const std::string& grid, int x, int y, const std::string& type);
    void pop_block(const std::string& grid, int x, int y);
    void copy_block(const std::string& grid, int x1, int y1, int x2, int y2);
    void fill_blocks(const std::string& grid, int a, int b, int c, int d);
    // Moves the stacks of one of the area's grids (blockgrid::move_stacks) and rebuilds the
    // block surface. False when the stacks stayed.
    bool move_blockgrid_stacks(const ref<blockgrid>& grid,
                               const std::vector<vecco<int, 2>>& destinations);
    void save_blockgrid_stackmaps();
    void refresh_physics();
    // The direction in which something at (x, y, z) is pushed away from the blocked cells of
    // the window x - rx ... x + rx, y - ry ... y + ry (clamped to the area).
    vecco<double, 3> sense_barrier(int x, int y, double z, int rx, int ry) const;

    // Ground questions (area_ground.cpp): the block surface first, the terrain surface where
    // it answers none. Positions are truncated to tiles; no requirement names unless given.
    bool is_solid(int x, int y, double z) const;
    int get_block_label(const vecco<double, 3>& p, bool skip_air) const;
    // Where an object at p falls to.
    double get_drop_altitude(const vecco<double, 3>& p) const;
    // Writes the terrain altitude into alt only where no block level stands near alt.
    void get_surface(const vecco<double, 3>& p, double& alt) const;
    // Whether a walker coming in at p.z may step onto p's tile; writes the walking altitude
    // into p.z unless the tile lies outside 0 <= x < W - 1, 0 <= y < H - 1.
    bool check_path_step(vecco<double, 3>& p, const std::set<std::string>& reqs) const;
    // The altitude a mover at (x, y, z) stands on, or z - 2 where it is blocked.
    double get_blocking_altitude(int x, int y, double z, const std::set<std::string>& reqs) const;
    // Where scripts place an object on the blocks of a tile; 0 for none or ground level.
    double get_placement_altitude(int x, int y) const;

    // The area folder "world/" + name, made when the loader is in loose-file mode.
    std::string guarantee_area_dir();
    // The largest N such that dir + 0 ... N + ".dat" all exist; -1 without "0.dat".
    static int get_latest_table_version_id(const std::string& dir);
    // Writes world[name].data of the area's Lua state as the next numbered table version
    // and returns its number; -1 when world[name] is no table or the file could not be
    // written (the files there stay).
    int save_table_version();
    int restore_table_version();
    std::string guarantee_table_versions_dir();
    static std::string get_table_version_path(const std::string& dir, int n);
    // "" when dir holds no "0.dat".
    static std::string get_table_version_path_latest(const std::string& dir);
    static std::string get_table_version_path_new(const std::string& dir);
    // Writes world[name].data as one value record; false after a report when world[name]
    // is no table.
    bool save_table(std::ostream& out);
    // Pushes world[name][field] of the area's Lua state and returns true; a step of the
    // path that is no table (the field itself too, when must_be_table) gets a "*" line
    // naming who asked, and the stack stays as it was.
    bool push_script_field(const char* field, const char* who, bool must_be_table);

    // Triggers (area_triggers.cpp): the scans skip deleted ones and keep what the output held.
    void add_trigger(const ref<trigger>& t);
    void del_trigger(const ref<trigger>& t);
    ref<trigger> find_trigger(const std::string& trigger_name) const;
    void scan_triggers(const ref<sprite>& s, std::vector<std::string>& names) const;
    void scan_event_triggers(const ref<sprite>& s, std::set<std::string>& event_types) const;

    // Places (area_places.cpp).
    void add_place(const ref<place>& p);
    // Removes the first handle holding this very place; a place not listed is reported.
    void del_place(const ref<place>& p);
    ref<place> find_place(const std::string& place_name) const;
    // The first place with a tile under the position.
    ref<place> detect_place(const vecco<double, 3>& position) const;
    std::string get_places_path();
    // False when the file could not be written (the old one stays) or read whole.
    bool save_places();
    bool load_places();

    // Terrains. Adding appends and loads the terrain's stored altitude map when one exists;
    // nothing is refreshed until refresh_terrain_visibility, which a script runs after its
    // last terrain: solid surface, every terrain's filters, visual surface, visibility.
    void add_terrain(const ref<terrain>& t);
    void refresh_terrain_visibility();
    ref<terrain> find_terrain(const std::string& terrain_name) const;
    bool has_terrain(const std::string& terrain_name) const {
        return bool(find_terrain(terrain_name));
    }
    // A named terrain's raw altitude; setting one refreshes both surfaces at that point only.
    void set_altitude(const std::string& terrain_name, int x, int y, double value);
    double get_altitude(const std::string& terrain_name, int x, int y) const;
    // The terrain with the smallest raw altitude at the tile (the first on a tie), and its
    // properties; the "none" values outside the area or without terrains.
    ref<terrain> find_top_terrain(int x, int y) const;
    // The same terrain without a handle: the queries that path searches make use it, so that
    // searches on worker threads never change a handle's count, which is not atomic.
    const terrain* top_terrain(int x, int y) const;
    double get_top_terrain_step_factor(int x, int y) const;
    bool get_top_terrain_blocking(int x, int y) const;
    double get_top_terrain_altitude(int x, int y) const;
    std::string get_top_terrain_name(int x, int y) const;
    // Adds the tiles 4-connected to (x, y) that have its top terrain; out keeps what it held.
    void get_terrain_fill_set(int x, int y, std::set<vecco<int, 2>>& out) const;
    void save_terrain_altimaps();
    // The footstep surface at a point (area_step_ground.cpp): a terrain's or block type's
    // step sample, or a sprite's footstep profile, by the label of the ground there.
    std::string step_sample_at(const vecco<double, 3>& position) const;
    std::string get_terrain_path(const std::string& dir, const terrain& t) const;

    // Gateways (area_gateways.cpp): the area's share of the gateway graph, recomputed by save
    // and merged into the current world's map (or the given one), replacing the old share.
    // False, after a "*" line, when the walks pass their limits or the map's file would pass
    // what the file reader takes: the map then holds nothing of the area (no nodes, walks or
    // border links) until a merge of it is accepted.
    bool merge_gateways(const gateway::walk_limits& limits = gateway::walk_limits());
    bool merge_gateways(gateway::map& into,
                        const gateway::walk_limits& limits = gateway::walk_limits());
    // Link nodes, one per run of passable border tiles of a horizontal side.
    void scan_side_gateways(int side, std::vector<ref<gateway::node>>& nodes) const;
    // One link node from the run, at its tile of smallest step factor nearest its centroid.
    void merge_side_gateway_node(int side, std::vector<vecco<double, 3>>& run,
                                 std::vector<ref<gateway::node>>& nodes) const;
    // A link node per place named "link..." touching the border, a dest node per other place.
    void scan_places(std::vector<ref<gateway::node>>& nodes) const;
    // The walks joining each pair of nodes, with the fewest barrier names each needs; none
    // when they pass the limits (see gateway_walks.h).
    gateway::walk_result build_gateway_edges(
        const std::vector<ref<gateway::node>>& nodes, std::vector<gateway::edge>& edges,
        const gateway::walk_limits& limits = gateway::walk_limits(), unsigned threads = 0) const;

  private:
    void close_triggers();

    // Where the update's walk over the sprites stands: on while it runs, in sprites until
    // the list changes other than by appending, then in update_snapshot; next is the position
    // of the next sprite to update and end the position after the last.
    struct sprite_walk {
        bool on = false;
        bool detached = false;
        std::size_t next = 0;
        std::size_t end = 0;
    };
    sprite_walk walk;
    // The sprites the running update has yet to walk, held, once the list changed under it;
    // kept as a member so that an update reuses its capacity instead of allocating.
    std::vector<ref<sprite>> update_snapshot;
    // Called before any change to sprites other than an append: a running walk copies the
    // sprites it has yet to update, so that it still walks exactly those present at its start.
    void detach_sprite_walk();
    // Set when a listed sprite is marked dead, cleared by clean_sprites.
    bool dead_sprites_listed = false;

    void draw_sprite_list(rstate& rs, renderpass pass);
    void draw_terrains(rstate& rs, renderpass pass);
    void draw_blockgrids(rstate& rs, renderpass pass);
};
