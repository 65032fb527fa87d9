/*
 * Builds a chain of boxes from a Lua links table and moves their pivots on each update. Pivots are
 * stored in the body's frame. Drag and follow work in world space through the body's transforms,
 * then map each pivot back and keep a z-angle relative to the body's facing. Follow mode lays the
 * links along trail, a ring of past anchor positions that is seeded on its first update.
 */
#include "renderables/renderable_chain.h"

#include <GL/glew.h>

#include <cmath>

#include "render/renderpass.h"
#include "render/rstate.h"
#include "renderables/bounding_box.h"
#include "renderables/compiled_lists.h"
#include "renderables/kind_texture.h"
#include "terrain/mesh.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "util/particle.h"

namespace {

// Each link is a display list; a script cannot make a chain hold more than this.
constexpr std::size_t max_chain_links = 4096;

constexpr double radians_to_degrees = 180 / 3.14159265358979323846;

// Offset of length along v, or (1, 0, 0) when v has no direction; 0 for a link of length 0.
vecco<double, 3> offset_along(const vecco<double, 3>& v, double length) {
    if (length == 0) return vecco<double, 3>(0, 0, 0);
    const double size = v.length();
    if (size == 0) return vecco<double, 3>(1, 0, 0);
    // Example: v = (3, 4, 0) and length 10 give size 5 and the offset (6, 8, 0).
    return v * (length / size);
}

}  // namespace

renderable_chain::renderable_chain() = default;

void renderable_chain::link::init(const vecco<double, 3>& pivot, double link_length,
                                  double half_width, double half_height,
                                  const vecco<float, 4>& link_color, rngen& rn) {
    rest_p = p = pivot;
    length = link_length;
    width = half_width;
    height = half_height;
    color = link_color;
    angle = 0;
    mesh::object box;
    // The radius and centre put the box at x from -length to 0, y from -width to width and z from
    // -2*height to 0; length 2 with both halves 0.5 gives x -2..0, y -0.5..0.5, z -1..0.
    mesh::make_cube(box, vecco<double, 3>(length / 2, width, height),
                    vecco<double, 3>(-length / 2, 0, -height), rn, 0, mesh::cube_texture_random);
    list = compile_list([&box] {
        glBegin(GL_TRIANGLES);
        for (const mesh::triangle& t : box.triangles)
            for (int index : t.indices) {
                const mesh::vertex& v = box.vertices[index];
                glNormal3fv(v.normal);
                glTexCoord2fv(v.uv);
                glVertex3fv(v.pos);
            }
        glEnd();
    });
}

void renderable_chain::lua_init(lua_State* L) {
    // The seed feeds rn, which every link's make_cube call draws from in link order.
    rn.seed(static_cast<unsigned long>(to_int_clamped(luahelp_table_getnumber(L, "seed", 1))));
    const std::string texture_name = luahelp_table_getstring(L, "texture", "");
    if (!texture_name.empty()) {
        texture = load_kind_texture(texture_name);
        texture_flag = holds_texture(texture);
    }
    anchor = luahelp_table_getrpos(L, "anchor", vecco<double, 3>(0, 0, 0));
    rigidity = luahelp_table_getnumber(L, "rigidity", 0);
    const double width = luahelp_table_getnumber(L, "width", 0.5);
    const double height = luahelp_table_getnumber(L, "height", 0.5);
    const vecco<float, 4> color = luahelp_table_getfcolor(L, "color", vecco<float, 4>(1, 1, 1, 1));
    read_links(L, width, height, color);
    // Without links the mode is never read and stays static; update and render then return at
    // once.
    if (links.empty()) {
        log_report('*', "renderable chain lua init fatal: no links");
        return;
    }
    const std::string word = luahelp_table_getstring(L, "mode", "");
    if (word == "static") {
        mode = mode_static;
    } else if (word == "drag") {
        mode = mode_drag;
    } else if (word == "follow") {
        mode = mode_follow;
    } else {
        log_report('!', "renderable chain lua init warning: unknown mode ``", word,
                   "''; defaulting to static");
        mode = mode_static;
    }
}

void renderable_chain::read_links(lua_State* L, double width, double height,
                                  const vecco<float, 4>& color) {
    lua_getfield(L, -1, "links");
    if (!lua_istable(L, -1)) {
        log_report('!', "renderable chain lua init warning: no links table");
        lua_pop(L, 1);
        return;
    }
    vecco<double, 3> previous(0, 0, 0);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (!lua_istable(L, -1)) {
            log_report('!', "renderable chain lua init warning: link ", links.size(),
                       " is not a table; skipping");
        } else if (links.size() < max_chain_links) {
            const vecco<double, 3> p = luahelp_table_getrpos(L, "p", vecco<double, 3>(0, 0, 0));
            // Each p is relative to the anchor, and a link's length is its distance from the
            // previous p, the first measured from the anchor itself: points (0,0,-1) and (0,0,-3)
            // give lengths 1 and 2. Skipped entries leave previous unchanged.
            const double length = (p - previous).length();
            const double w = luahelp_table_getnumber(L, "width", width);
            const double h = luahelp_table_getnumber(L, "height", height);
            const vecco<float, 4> c = luahelp_table_getfcolor(L, "color", color);
            links.emplace_back();
            links.back().init(p + anchor, length, w, h, c, rn);
            previous = p;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

void renderable_chain::update(particle* body, double) {
    if (!body || links.empty()) return;
    if (mode == mode_drag) update_drag(*body);
    if (mode == mode_follow) update_follow(*body);
}

void renderable_chain::update_drag(const particle& body) {
    vecco<double, 3> a = anchor;
    body.transform(a);
    for (link& l : links) {
        vecco<double, 3> was = l.p;
        body.prev_transform(was);
        // d points from the previous pivot toward where this link was last frame, at the link's
        // length, so the link trails behind the motion.
        const vecco<double, 3> d = offset_along(was - a, l.length);
        vecco<double, 3> rest = l.rest_p;
        body.transform(rest);
        const vecco<double, 3> e = offset_along(rest - a, l.length);
        // rigidity blends drag with the rest shape: 0 is pure drag and 1 holds the rest pose; at
        // 0.25 the pivot is a + 0.25*e + 0.75*d.
        const vecco<double, 3> pivot = (a + e) * rigidity + (a + d) * (1 - rigidity);
        l.p = pivot;
        body.inverse_transform(l.p);
        // The angle is taken from d in world xy, and face_angle is subtracted because the link is
        // drawn in the body's frame.
        l.angle = std::atan2(d[1], d[0]) - body.face_angle;
        a = pivot;
    }
}

void renderable_chain::update_follow(const particle& body) {
    vecco<double, 3> a = anchor;
    body.transform(a);
    // The first follow update fills the ring with the anchor and every link's world pivot, so it
    // holds links + 1 samples, and spaces samples by the mean link length.
    if (trail.empty()) {
        trail_head = 0;
        trail.push_back(a);
        double total = 0;
        for (const link& l : links) {
            vecco<double, 3> w = l.p;
            body.transform(w);
            trail.push_back(w);
            total += l.length;
        }
        trail_spacing = total / static_cast<double>(links.size());
    }
    const int count = static_cast<int>(trail.size());
    // Once the anchor is more than one spacing from the newest sample, the head steps back one
    // slot and overwrites the oldest, so reading forward from trail_head runs from newest to
    // oldest. With 4 slots and head 0, head becomes 3 and oldest becomes 2.
    if ((a - trail[trail_head]).length() > trail_spacing) {
        trail_head = (trail_head + count - 1) % count;
        trail[trail_head] = a;
    }
    const int oldest = (trail_head + count - 1) % count;
    // arc is the trail length behind the current segment's start, beginning with the gap from the
    // anchor to the newest sample; reach is the chain length up to this link's pivot.
    double arc = (a - trail[trail_head]).length();
    double reach = 0;
    int i = trail_head;
    double px = a[0], py = a[1];
    for (link& l : links) {
        reach += l.length;
        int j = (i + 1) % count;
        double b = (trail[j] - trail[i]).length();
        // The walk stops at oldest so it never wraps to the newest sample; t is not clamped, so
        // beyond that sample the pivot runs on along the last segment's line.
        while (reach > arc + b && j != oldest) {
            arc += b;
            i = j;
            j = (i + 1) % count;
            b = (trail[j] - trail[i]).length();
        }
        const double t = b > 0 ? (reach - arc) / b : 0;
        vecco<double, 3> pivot = trail[i] * (1 - t) + trail[j] * t;
        // Every pivot takes the anchor's current height, so the chain lies level with it.
        pivot[2] = a[2];
        l.angle = std::atan2(pivot[1] - py, pivot[0] - px) - body.face_angle;
        px = pivot[0];
        py = pivot[1];
        l.p = pivot;
        body.inverse_transform(l.p);
    }
}

void renderable_chain::render(particle*, rstate& rs) {
    if (links.empty()) return;
    // Colour-ID picking uses the pick material and sets no per-link colour or texture.
    const bool picking = rs.cur_pass == pass_pick && rs.select_mode == 0;
    if (picking) {
        rs.pick_begin_sprite_material();
    } else {
        glColor4f(1, 1, 1, 1);
        glEnable(GL_COLOR_MATERIAL);
        if (texture_flag) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture->gl_name));
        }
    }
    for (const link& l : links) {
        glPushMatrix();
        glTranslated(l.p[0], l.p[1], l.p[2]);
        glRotated(l.angle * radians_to_degrees, 0, 0, 1);
        if (!picking) glColor4f(l.color[0], l.color[1], l.color[2], l.color[3]);
        call_list(l.list);
        glPopMatrix();
    }
    if (picking) {
        rs.pick_end_sprite_material();
    } else {
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
        if (texture_flag) glDisable(GL_TEXTURE_2D);
    }
}

void renderable_chain::compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) {
    for (const link& l : links) box_include_point(l.p, min, max);
}
