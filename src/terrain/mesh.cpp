/*
 * Appends an axis-aligned box to an object as up to six quads, each of four vertices and two
 * triangles. window_for picks each face's texture window for the texture mode, and make_cube turns
 * it into positions, normals and texture coordinates. Mode names convert both ways through one
 * array. sphere_perturb_normals bends every vertex normal toward the direction from the origin to
 * the vertex.
 */
#include "terrain/mesh.h"

#include <cmath>

#include "util/log.h"
#include "util/rngen.h"

namespace mesh {

namespace {

// Position i holds the name of mode value i; both lookups cast between index and enum over these
// seven entries.
const char* const mode_names[] = {"none",   "frontback", "leftright", "topbottom",
                                  "random", "random_x",  "random_y"};

// axis is 0, 1 or 2, side -1 or 1 puts the face at centre minus or plus half along that axis, and
// bit is the skip-mask bit that leaves the face out.
struct face_info {
    int axis;
    int side;
    int bit;
};

// Visiting order of the faces: left, right, back, front, top, bottom.
const face_info faces[] = {{0, -1, 4}, {0, 1, 8}, {1, -1, 32}, {1, 1, 16}, {2, -1, 1}, {2, 1, 2}};

// How one face maps the texture: extents of the window along b and c, whether the window
// is transposed, and the offset added to every coordinate.
struct face_window {
    double eb, ec;
    bool swapped;
    double u0 = 0, v0 = 0;
};

bool is_back_or_front(int bit) {
    return bit == 32 || bit == 16;
}

face_window window_for(cube_texture_modes mode, int bit, const vecco<double, 3>& half, int b, int c,
                       rngen& rng) {
    // By default the window spans half of each half extent, so an x face of a box with half (2, 1,
    // 3) gets eb = 0.5 and ec = 1.5. Back and front faces read it transposed.
    face_window w{half[b] * 0.5, half[c] * 0.5, is_back_or_front(bit)};
    switch (mode) {
        case cube_texture_frontback:
            if (bit == 32) w = {0.5, 1, true};
            if (bit == 16) w = {0.5, 1, true, 0.5, 0};
            break;
        case cube_texture_leftright:
            if (bit == 4) w = {0.5, 1, false, 0.5, 0};
            if (bit == 8) w = {0.5, 1, false};
            if (is_back_or_front(bit)) w = {1, 0, true};
            if (bit == 1) w = {0, 0.5, true};
            if (bit == 2) w = {0, 0.5, true, 1, 0};
            break;
        case cube_texture_topbottom:
            if (bit == 1) w = {1, 0.5, false};
            if (bit == 2) w = {1, 0.5, false, 0, 0.5};
            if (bit == 4 || bit == 8) w = {1, 0, false};
            if (is_back_or_front(bit)) w = {1, 0, true};
            break;
        case cube_texture_random: {
            // Two draws per face, u before v, so the rng sequence depends on the mode and on which
            // faces the skip mask leaves out.
            const double r1 = rng.get();
            const double r2 = rng.get();
            w.u0 = 100 * r1;
            w.v0 = 100 * r2;
            break;
        }
        case cube_texture_random_x:
            w.u0 = 100 * rng.get();
            break;
        case cube_texture_random_y:
            w.v0 = 100 * rng.get();
            break;
        default:
            break;
    }
    return w;
}

}  // namespace

void make_cube(object& obj, const vecco<double, 3>& half, const vecco<double, 3>& centre,
               rngen& rng, int skip, cube_texture_modes mode) {
    for (const face_info& f : faces) {
        if (skip & f.bit) continue;
        const int a = f.axis, b = (a + 1) % 3, c = (a + 2) % 3;
        const face_window w = window_for(mode, f.bit, half, b, c, rng);
        // Corner k in (b, c): K0 low-low, K1 high-low, K2 high-high, K3 low-high.
        const int sb[4] = {-1, 1, 1, -1}, sc[4] = {-1, -1, 1, 1};
        // wb and wc give corner k its texture coordinate along b and c. When swapped they trade
        // places, so the b extent runs along v.
        const double wb[4] = {0, w.eb, w.eb, 0}, wc[4] = {0, 0, w.ec, w.ec};
        const int order_neg[4] = {3, 2, 1, 0}, order_pos[4] = {0, 1, 2, 3};
        // The negative face lists its corners in reverse so that, like the positive face, they run
        // counter-clockwise when seen from outside along the normal.
        const int* order = f.side < 0 ? order_neg : order_pos;
        // n is the index the face's first vertex will get, taken before the pushes.
        const std::int32_t n = static_cast<std::int32_t>(obj.vertices.size());
        for (int i = 0; i < 4; ++i) {
            const int k = order[i];
            // Value-initialised, so the normal's other two components stay 0.
            vertex v{};
            v.pos[a] = static_cast<float>(centre[a] + f.side * half[a]);
            v.pos[b] = static_cast<float>(centre[b] + sb[k] * half[b]);
            v.pos[c] = static_cast<float>(centre[c] + sc[k] * half[c]);
            v.normal[a] = static_cast<float>(f.side);
            const double p = w.swapped ? wc[k] : wb[k];
            const double q = w.swapped ? wb[k] : wc[k];
            v.uv[0] = static_cast<float>(w.u0 + p);
            v.uv[1] = static_cast<float>(w.v0 + q);
            obj.vertices.push_back(v);
        }
        // The quad splits along the diagonal from vertex n + 1 to n + 3, and both triangles keep
        // the corners' turning order.
        obj.triangles.push_back({{n, n + 1, n + 3}});
        obj.triangles.push_back({{n + 1, n + 2, n + 3}});
    }
}

cube_texture_modes get_cube_texture_mode(const std::string& name) {
    for (int mode = 0; mode < 7; ++mode)
        if (name == mode_names[mode]) return static_cast<cube_texture_modes>(mode);
    log_report('!', "mesh get cube texture mode warning: unknown mode ``", name, "''");
    return cube_texture_none;
}

std::string get_cube_texture_mode_name(cube_texture_modes mode) {
    // Any value outside the seven gives the name of none.
    return mode >= 0 && mode < 7 ? mode_names[mode] : mode_names[0];
}

namespace {

void unit_or_x(float v[3]) {
    // Normalises in double; a zero vector becomes (1, 0, 0) rather than being divided by zero.
    const double len = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2]);
    if (len == 0) {
        v[0] = 1;
        v[1] = v[2] = 0;
        return;
    }
    for (int i = 0; i < 3; ++i) v[i] = static_cast<float>(v[i] / len);
}

}  // namespace

// Blends each normal with the unit direction from the origin to the vertex by alpha, then
// renormalises. Normal (0, 0, 1) at position (2, 0, 0) with alpha 0.5 becomes about (0.707, 0,
// 0.707). A vertex at the origin uses (1, 0, 0).
void sphere_perturb_normals(object& obj, double alpha) {
    const float keep = static_cast<float>(1.0 - alpha);
    for (vertex& v : obj.vertices) {
        float d[3] = {v.pos[0], v.pos[1], v.pos[2]};
        unit_or_x(d);
        for (int i = 0; i < 3; ++i)
            v.normal[i] = static_cast<float>(keep * v.normal[i] + alpha * d[i]);
        unit_or_x(v.normal);
    }
}

}  // namespace mesh
