/*
 * Builds a fixed set of drops once in lua_init from a seeded generator, so the same seed and table
 * give the same splash. update fades each drop's alpha and copies it into the drop's colour, and
 * render copies the drops into the quads buffer and draws them in one call. When there is no
 * loader or the swatch can't be loaded, lua_init returns before adding any drop and the renderable
 * draws nothing.
 */
#include "renderables/renderable_water.h"

#include <GL/glew.h>

#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "util/image.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/rngen.h"
#include "util/to_int.h"

renderable_water::renderable_water() = default;

void renderable_water::lua_init(lua_State* L) {
    rngen g;
    // The seed is clamped to an int first; a negative seed then converts to a large unsigned
    // value.
    g.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    const double splash_radius = luahelp_table_getnumber(L, "splash_radius", 1);
    const double splash_density = luahelp_table_getnumber(L, "splash_density", 4);
    const std::string swatch_name = luahelp_table_getstring(L, "swatch", "data/swatch/water1.png");
    ref<image> swatch = loader ? loader->load_image(swatch_name) : ref<image>();
    if (!swatch) {
        log_report('*', "renderable water lua init fatal: couldn't load swatch ``", swatch_name,
                   "''");
        return;
    }
    const double drop_radius = luahelp_table_getnumber(L, "drop_radius", 0.5);
    const double drop_range = luahelp_table_getnumber(L, "drop_range", 0.25);
    const double drop_alpha = luahelp_table_getnumber(L, "drop_alpha", 0.75);
    const double alpha_time = luahelp_table_getnumber(L, "alpha_time", 2.5);
    // The default rate is minus one over alpha_time: with the default 2.5 it is -0.4 per second,
    // so an alpha of 1 reaches zero in 2.5 s, before each drop's own factor on its alpha and its
    // rate.
    const double alpha_rate = luahelp_table_getnumber(L, "alpha_rate", -1 / alpha_time);
    double z = luahelp_table_getnumber(L, "loft", -0.1);

    // With the default splash_radius of 1 and density of 4, draws of 0.5 give radius 1.125 and a
    // wanted count of 1.265625 * 4.5, about 5.7 drops.
    const double radius = (g.get() * 0.25 + 1) * splash_radius;
    const double wanted = radius * radius * ((g.get() * 0.25 + 1) * splash_density);
    // The count is held in [0, max_drops]; the report fires only above the cap, not when a
    // negative density makes wanted negative.
    int count = to_int_clamped(wanted, 0, max_drops);
    if (wanted > max_drops)
        log_report('!', "renderable water lua init warning: ", wanted, " drops capped at ",
                   max_drops);
    drops.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double a = g.get(), b = g.get(), c = g.get(), d = g.get();
        // The draws c and d give a direction and b its distance as a share of radius; a zero
        // direction puts the drop at (1, 0), one tile along x whatever the radius.
        const double s = 2 * c - 1, t = 2 * d - 1, v = std::sqrt(s * s + t * t);
        const double x = v == 0 ? 1 : s * radius * b / v;
        const double y = v == 0 ? 0 : t * radius * b / v;
        const double e = g.get();
        const int column = g.get_index(swatch->w);
        const int row = g.get_index(swatch->h);
        // z wanders from the loft by up to 0.0025 per drop and the change accumulates, so drops
        // sit at slightly different depths.
        z += (2 * a - 1) * 0.0025;
        // With the default drop_radius of 0.5 and drop_range of 0.25, a draw e of 0.5 gives a half
        // side of 0.5 * 1.125 = 0.5625.
        const double half = (1 + drop_range * e) * drop_radius;
        drop dr;
        dr.corners[0] = {x - half, y + half, z};
        dr.corners[1] = {x + half, y + half, z};
        dr.corners[2] = {x + half, y - half, z};
        dr.corners[3] = {x - half, y - half, z};
        dr.color = swatch->get_pixel(vecco<int, 2>(column, row));
        dr.alpha = (g.get() * 0.5 + 0.75) * drop_alpha;
        dr.alpha_rate = (g.get() * 0.5 + 0.75) * alpha_rate;
        drops.push_back(dr);
    }
}

void renderable_water::update(particle*, double dt) {
    for (drop& d : drops) {
        // Alpha is clamped at zero so a faded drop stays invisible instead of going negative;
        // color[3] carries it as a float for the draw.
        const double a = d.alpha + dt * d.alpha_rate;
        d.alpha = a > 0 ? a : 0;
        d.color[3] = static_cast<float>(d.alpha);
    }
}

void renderable_water::render(particle*, rstate& rs) {
    // The drops are not drawn in the pick pass, so the splash can't be picked.
    if (rs.cur_pass == pass_pick) return;
    glEnable(GL_BLEND);
    glEnable(GL_COLOR_MATERIAL);
    glNormal3f(0, 0, -1);
    // Refilled in drop order with four corners per drop in corner order; the first member of each
    // corner stays empty, since the draw asks for colour only.
    quads.resize(4 * drops.size());
    quad_corner* q = quads.data();
    for (const drop& d : drops)
        for (const vecco<double, 3>& c : d.corners)
            *q++ = {{},
                    {d.color[0], d.color[1], d.color[2], d.color[3]},
                    {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2])}};
    draw_quad_corners(quads.data(), quads.size(), {.colour = true});
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_BLEND);
    // The last drop's colour stays current and, as colour material made it when the drops
    // were given one by one, the material of the next lit drawer.
    if (!drops.empty()) leave_colour_as_material(quads.back().rgba);
}

// Each corner can only widen the box the caller passes in; with no drops it comes back untouched.
void renderable_water::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    for (const drop& d : drops)
        for (const vecco<double, 3>& c : d.corners)
            for (int a = 0; a < 2; ++a) {
                if (c[a] < min[a]) min[a] = c[a];
                if (c[a] > max[a]) max[a] = c[a];
            }
}
