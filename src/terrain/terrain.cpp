/*
 * Builds a terrain from a Lua description table and keeps its per-point accessors and per-frame
 * texture drift. init reads each key with its default, seeds the rng and draws the noise seeds in
 * a fixed order, sizes both grids, and marks every list for compilation at the first draw.
 * set_altitude records raw edits and, on compiled lists, marks only the build-mode strips the
 * point reaches; update moves both texture drifts.
 */
#include "terrain/terrain.h"

#include <cmath>

#include "terrain/label_table.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"

namespace {

// The texture of a description key, or an empty handle when there is no loader (a terrain
// made outside the game, as in tests) or the name is empty and may stay so.
ref<texture> load_named_texture(const std::string& name, bool nearest) {
    if (!loader) return ref<texture>();
    return loader->load_texture(name, nearest);
}

// Each call takes one draw from rng, so the order of calls in init decides the seed of every noise
// field.
ref<fastnoise> seeded_noise(rngen& rng) {
    ref<fastnoise> noise(new fastnoise);
    noise->init(rng.get_index(10000000));
    return noise;
}

// Only x and y wrap; z grows without bound. std::fmod keeps the sign: 0.9 plus a rate of 0.5 over
// 0.4 s gives 1.1, which wraps to 0.1.
void wrap_drift(vecco<double, 3>& offset, const vecco<double, 3>& rate, double dt) {
    for (int i = 0; i < 3; ++i) offset[i] += rate[i] * dt;
    offset[0] = std::fmod(offset[0], 1.0);
    offset[1] = std::fmod(offset[1], 1.0);
}

}  // namespace

ref<terrain> generate_terrain(area* owner_area, const std::string& terrain_name, int width,
                              int height, lua_State* L) {
    if (!lua_istable(L, -1))
        log_report('!', "generate terrain warning: the description of terrain ``", terrain_name,
                   "'' is not a table, so every key takes its default");
    ref<terrain> t(new terrain);
    t->init(owner_area, terrain_name, width, height, L);
    return t;
}

void terrain::init(area* owner_area, const std::string& terrain_name, int width, int height,
                   lua_State* L) {
    owner = owner_area;
    name = terrain_name;
    label_id = blocklabel::get_label_id(blocklabel::label_terrain, name, false);
    w = width > 0 ? width : 0;
    h = height > 0 ? height : 0;
    // A side above max_terrain_side zeroes both, so 300 x 10 leaves an empty 0 x 0 grid; the
    // report quotes the sizes as given.
    if (w > max_terrain_side || h > max_terrain_side) {
        log_report('*', "terrain init fatal: terrain ``", name, "'' of size ", width, " x ", height,
                   " is beyond ", max_terrain_side, " points a side, it stays empty");
        w = h = 0;
    }
    // A fixed seed: every terrain draws the same sequence on every run.
    rng.seed(25);

    ground_texture = load_named_texture(luahelp_table_getstring(L, "texture", ""), true);
    reflection_flag = luahelp_table_getboolean(L, "reflection_flag", false);
    reflection_value = to_int_clamped(luahelp_table_getnumber(L, "reflection_value", 0));
    const std::string reflection_name = luahelp_table_getstring(L, "reflection_texture", "");
    if (!reflection_name.empty()) reflection_texture = load_named_texture(reflection_name, false);
    reflection_drift_rate = luahelp_table_getrpos(L, "reflection_drift_rate", {0, 0, 0});
    const double init_altitude = luahelp_table_getnumber(L, "init_altitude", 0);
    // With the defaults a flat terrain sits at the ramp's top: altitude 0 between min -1 and max 0
    // gives t = 1 and max_color.
    max_altitude = luahelp_table_getnumber(L, "max_altitude", init_altitude);
    max_color = luahelp_table_getfcolor(L, "max_color", {0.25f, 0.25f, 0.25f, 1.0f});
    min_altitude = luahelp_table_getnumber(L, "min_altitude", -1);
    min_color = luahelp_table_getfcolor(L, "min_color", {1.0f, 1.0f, 1.0f, 1.0f});
    step_sample = luahelp_table_getstring(L, "step_sample", "");
    shadow_power = luahelp_table_getnumber(L, "shadow_power", 8);
    bottom_edge_offset = luahelp_table_getnumber(L, "bottom_edge_offset", 0);
    transparent_flag = luahelp_table_getboolean(L, "transparent_flag", false);
    transparent_alpha = luahelp_table_getnumber(L, "transparent_alpha", 0.75);
    blocking_flag = luahelp_table_getboolean(L, "blocking_flag", false);
    step_factor = luahelp_table_getnumber(L, "step_factor", 1);
    filter_bump_flag = luahelp_table_getboolean(L, "filter_bump_flag", false);
    // The bump seed is drawn only when the flag is set, and before the turbulence seeds, so
    // switching the bump on changes both turbulence fields too.
    if (filter_bump_flag) {
        filter_bump_prelimit = luahelp_table_getnumber(L, "filter_bump_prelimit", 0);
        filter_bump_amp = luahelp_table_getnumber(L, "filter_bump_amp", 1);
        filter_bump_freq = luahelp_table_getnumber(L, "filter_bump_freq", 0.25);
        bump_noise = seeded_noise(rng);
    }
    drift_rate = luahelp_table_getrpos(L, "drift_rate", {0, 0, 0});
    drifting = drift_rate[0] != 0 || drift_rate[1] != 0 || drift_rate[2] != 0;
    solid_offset = luahelp_table_getnumber(L, "solid_offset", 0);
    edge_texcoords_flag = luahelp_table_getboolean(L, "edge_texcoords_flag", false);
    edge_texcoords_factor = luahelp_table_getnumber(L, "edge_texcoords_factor", 1);
    edge_texcoords_turbulence_factor =
        luahelp_table_getnumber(L, "edge_texcoords_turbulence_factor", 1);
    edge_texcoords_clamp_invert = luahelp_table_getboolean(L, "edge_texcoords_clamp_invert", false);
    // The seeds are drawn here, in this order, so texture coordinates repeat from run to run.
    turbulence_noise_u = seeded_noise(rng);
    turbulence_noise_v = seeded_noise(rng);
    edge_texcoords_turbulence_freq =
        luahelp_table_getnumber(L, "edge_texcoords_turbulence_freq", 1);
    lightmap_texcoords_flag = luahelp_table_getboolean(L, "lightmap_texcoords_flag", false);

    // List names are taken at the first compilation, inside the drawing's GL context.
    edit_list = ref<displaylist>(new displaylist);

    // At 256 a side this is 65536 points and 513 x 513 render points; a 0 x 0 grid still gets one
    // render point.
    points.assign(size_t(w) * size_t(h), point{});
    for (point& p : points) p.altitude = float(init_altitude);
    renderpoints.assign(size_t(2 * w + 1) * size_t(2 * h + 1), renderpoint{});
    render_grid_built = false;
    mark_all_dirty();
}

void terrain::mark_all_dirty() {
    dirty = true;
    edits_only = false;
}

void terrain::mark_edit_strip(int quad_row) {
    // A point on row y lies in quad rows y and y + 1, each joining a row to the one before, so row
    // 0 and rows from h on hold no quad. Row 17 falls in strip 1.
    if (quad_row < 1 || quad_row >= h) return;
    const size_t strip = size_t(quad_row / edit_strip_rows);
    // Before the first compilation the vector is empty and the mark is dropped; that compilation
    // compiles every strip.
    if (strip < stale_edit_strips.size()) stale_edit_strips[strip] = true;
}

double terrain::get_altitude(int x, int y) const {
    return in_grid(x, y) ? points[index(x, y)].altitude : 0.0;
}

double terrain::get_filtered_altitude(int x, int y) const {
    return in_grid(x, y) ? points[index(x, y)].filtered_altitude : 0.0;
}

void terrain::set_altitude(int x, int y, double value) {
    if (!in_grid(x, y)) return;
    points[index(x, y)].altitude = float(value);
    // A raw altitude shows only in the build-mode view, in the quads of rows y and y + 1;
    // the normal view is built from filtered altitudes, which only the next refresh changes.
    if (!dirty) edits_only = true;
    // Had a compilation already been pending, edits_only above kept its value, so a pending full
    // compilation stays full.
    dirty = true;
    mark_edit_strip(y);
    mark_edit_strip(y + 1);
}

// Example: (-3, h + 2) reads point (0, h - 1); an empty grid has none to return.
terrain::point& terrain::get_edge_point(int x, int y) {
    return points[index(clamp_to_grid(x, w), clamp_to_grid(y, h))];
}

void terrain::update(double dt) {
    wrap_drift(drift_offset, drift_rate, dt);
    wrap_drift(reflection_drift_offset, reflection_drift_rate, dt);
}
