// One named height field of an area: w x h grid points, one per tile, each with a raw
// altitude, and what is derived from them (filtered altitude, ramp colour, visibility, edge
// distance, the half-tile render grid) plus its textures, noise fields, drifts and two
// display lists. Up is negative z. Made from a Lua description table; the display lists
// are compiled lazily at the first draw after a change, never at creation, so a terrain can
// be made without a GL context. Main thread only.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "lua.hpp"
#include "util/displaylist.h"
#include "util/gl_buffer.h"
#include "util/fastnoise.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class blocksurf;
class terrasurf;

// The largest side of a terrain grid or surface, in points, as of an area; larger grids are
// refused with a report. A terrain costs about 205 bytes a point, all taken when it is made:
// 13.4 MB at 256 a side, where 4096 took 6.8 GB and two minutes.
constexpr int max_terrain_side = 256;
// An area holds at most this many terrains, so its refresh stays within a second (0.3 s for
// eight at the largest side) and its terrains within about 110 MB.
constexpr int max_area_terrains = 8;

// A grid coordinate clamped to 0 ... n - 1, the way every read at a border repeats the
// border row or column.
inline int clamp_to_grid(int v, int n) {
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// What a terrain needs to know of the frame it is drawn in; the area fills it from the
// render state, so the terrain stays below the render layer.
struct terrain_view {
    int pass = 0;             // the render pass number
    vecco<double, 3> eye;     // the camera position, which shifts the reflection
    bool build_view = false;  // the build mode's view of raw altitudes is shown
};

class terrain {
  public:
    TRACER_STRUCT(terrain);

    struct point {
        float altitude = 0;
        float pos[3] = {0, 0, 0};
        float color[4] = {0, 0, 0, 0};
        float filtered_altitude = 0;
        float edge_distance = 0;
        bool visible = false;
    };

    // A point of the half-tile render grid. Its normal is always straight up, so it is not
    // kept: the grid is the largest part of a terrain and every byte of it counts eight-fold.
    struct renderpoint {
        float pos[3] = {0, 0, 0};
        float uv[2] = {0, 0};
        float color[4] = {0, 0, 0, 0};
        bool visible = false;
        bool drawn = false;
    };

    area* owner = nullptr;
    // The owning area's world offset; the area sets it before each filter refresh so that
    // the bumps of neighbouring areas join.
    vecco<double, 3> world_offset;
    std::string name;
    std::int32_t label_id = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    std::vector<point> points;
    // The half-tile render grid, (2w + 1) x (2h + 1) points. It is sized when the terrain is
    // made, so that the area's refresh of all its terrains at once fills memory the process
    // already holds: memory taken for the first time costs far more than memory reused (about
    // 9 ms a megabyte on the machines measured), and eight grids at the largest side hold 84 MB.
    // It holds drawing values from the first visibility step on.
    std::vector<renderpoint> renderpoints;
    bool render_grid_built = false;
    ref<texture> ground_texture;
    ref<texture> reflection_texture;
    vecco<double, 3> reflection_drift_rate;
    vecco<double, 3> reflection_drift_offset;
    bool reflection_flag = false;
    std::int32_t reflection_value = 0;
    bool edge_texcoords_flag = false;
    double edge_texcoords_factor = 1;
    bool edge_texcoords_clamp_invert = false;
    double edge_texcoords_turbulence_factor = 1;
    double edge_texcoords_turbulence_freq = 1;
    ref<fastnoise> turbulence_noise_u;
    ref<fastnoise> turbulence_noise_v;
    bool lightmap_texcoords_flag = false;
    double shadow_power = 8;
    double bottom_edge_offset = 0;
    bool transparent_flag = false;
    double transparent_alpha = 0.75;
    bool blocking_flag = false;
    double step_factor = 1;
    bool filter_bump_flag = false;
    double filter_bump_prelimit = 0;
    double filter_bump_amp = 1;
    double filter_bump_freq = 0.25;
    ref<fastnoise> bump_noise;
    bool drifting = false;
    vecco<double, 3> drift_rate;
    vecco<double, 3> drift_offset;
    double solid_offset = 0;
    double min_altitude = -1;
    double max_altitude = 0;
    vecco<float, 4> min_color;
    vecco<float, 4> max_color;
    std::string step_sample;
    // The lists must be compiled before the next drawing. Set alone (by the terrain's own
    // steps or a test), every list is compiled; set by set_altitude on compiled lists, only
    // the build-mode strips holding the changed point are.
    bool dirty = false;
    // The normal view, drawn from buffers rather than a display list (a list records every
    // vertex call, hundreds of megabytes for eight terrains of the largest side): the render
    // grid's points, the eight triangles around each drawn centre as indices into them, and
    // the south skirt's quads. Filled at the compilation, inside the drawing's GL context.
    ref<gl_buffer> view_points;
    ref<gl_buffer> view_fans;
    ref<gl_buffer> view_skirt;
    int view_fan_indices = 0;
    int view_skirt_vertices = 0;
    // The build-mode view: a list that calls one list per strip of edit_strip_rows rows of
    // quads, so that an altitude change recompiles one or two strips, never the whole view.
    ref<displaylist> edit_list;
    std::vector<ref<displaylist>> edit_strips;
    rngen rng;
    // How many times the display lists were compiled, and how many times each build-mode
    // strip was; the drawing tests and the benchmark read them to see that a change is
    // compiled once, not once per frame, and that an edit compiles only the strips it reaches.
    int compile_count = 0;
    std::vector<int> edit_strip_compile_count;

    static constexpr int edit_strip_rows = 16;

    terrain() = default;
    terrain(const terrain&) = delete;
    terrain& operator=(const terrain&) = delete;
    virtual ~terrain() = default;

    // Fills the terrain from the description table on top of L's stack (left there).
    void init(area* owner_area, const std::string& terrain_name, int width, int height,
              lua_State* L);

    bool in_grid(int x, int y) const { return x >= 0 && x < w && y >= 0 && y < h; }
    // Raw and filtered altitudes; 0 outside the grid.
    double get_altitude(int x, int y) const;
    double get_filtered_altitude(int x, int y) const;
    // Stores the value and sets dirty; ignored outside the grid.
    void set_altitude(int x, int y, double value);
    // The point with x and y clamped to the grid; the grid must hold a point.
    point& get_edge_point(int x, int y);

    // Advances the texture drift and the reflection wobble by dt seconds.
    void update(double dt);

    // Filters (filtered altitude and colour) and visibility against the area's surfaces.
    void refresh_filters(terrasurf* solid);
    void apply_filters(terrasurf* solid);
    void apply_filters_point(terrasurf* solid, int x, int y);
    void blur_altitudes(terrasurf* solid);
    void centerize_altitudes(terrasurf* solid);
    void refresh_visibility(terrasurf* visual);
    void compute_edge_distances();
    void refresh_points();
    void refresh_point(int x, int y);

    // Rebuilds the half-tile render grid from the points (the end of the visibility step).
    void init_renderpoints();
    // Compiles the lists when dirty, then draws for the view's pass (1 and 3 only).
    void render(const terrain_view& view);
    void compile_render_list();
    // The number of build-mode strips of this grid.
    int edit_strip_total() const { return (h + edit_strip_rows - 1) / edit_strip_rows; }
    // Fills the normal view's buffers from the render grid.
    void fill_view_buffers();
    void render_full_edit();
    void render_solid(const terrain_view& view);
    void render_reflection_mask(const terrain_view& view);

    // The altitude-map file: magic, width, height, then one double per point.
    void save_altimap(std::ostream& out) const;
    // Refuses, after a report and with every altitude kept, a file of another kind, of
    // other sizes or of another length than its sizes give. Returns whether it was read.
    bool load_altimap(std::istream& in);

    // Terrains cast no shadows of their own: these do nothing.
    void refresh_shadows(terrasurf*, blocksurf*, const vecco<double, 3>&) {}
    void refresh_shadows_partial(terrasurf*, blocksurf*, const vecco<double, 3>&, int) {}
    void refresh_shadow_point(terrasurf*, blocksurf*, const vecco<double, 3>&,
                              const vecco<float, 4>&, const vecco<float, 4>&, int, int) {}

  private:
    // The pending compilation is of the strips marked in stale_edit_strips only.
    bool edits_only = false;
    std::vector<bool> stale_edit_strips;

    int index(int x, int y) const { return y * w + x; }
    // Every list is compiled again before the next drawing.
    void mark_all_dirty();
    void mark_edit_strip(int quad_row);
    void compile_edit_strip(int strip);
    void compile_edit_strips(bool stale_only);
    // Draws the build-mode view's list or the normal view's buffers. The buffers leave the
    // current colour, normal and texture coordinates as the calls of one list would have.
    void draw_view(const terrain_view& view);
    bool view_has_last_uv = false;
    float view_last_uv[2] = {0, 0};
};

// Makes a terrain from the description table on top of L's stack (left there).
ref<terrain> generate_terrain(area* owner_area, const std::string& terrain_name, int width,
                              int height, lua_State* L);
