/*
 * Fills per-point altitude, label and normal tables from a set of terrains and answers position
 * queries against them. The three tables are parallel, indexed y * width + x; refresh fills every
 * altitude and label before any normal, since each normal reads its neighbours' altitudes. Point
 * lookups clamp into the grid, get_surface blends the four surrounding points, and get_shadow
 * walks samples along a direction.
 */
#include "terrain/terrasurf.h"

#include <cmath>
#include <numbers>

#include "terrain/terrain.h"
#include "util/log.h"
#include "util/to_int.h"

namespace {

// Answer for an empty surface and the starting best of every point, so a terrain counts only where
// its value is below 10, up being negative z.
constexpr float no_terrain_altitude = 10;

// Cross product in single precision, as the normal sums are kept.
vecco<float, 3> cross(const vecco<float, 3>& a, const vecco<float, 3>& b) {
    return vecco<float, 3>(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                           a[0] * b[1] - a[1] * b[0]);
}

// Smooth weight from the fractional part f of v, (1 - cos(pi f)) / 2: 0 at f = 0, 0.5 at f = 0.5,
// about 0.146 at f = 0.25.
double cosine_weight(double v) {
    return (1 - std::cos(std::numbers::pi * (v - std::floor(v)))) / 2;
}

}  // namespace

void terrasurf::init(int w, int h) {
    // Non-positive sizes become 0 and an oversized side empties both, leaving empty tables that
    // the getters answer with their defaults.
    width = w > 0 ? w : 0;
    height = h > 0 ? h : 0;
    if (width > max_terrain_side || height > max_terrain_side) {
        log_report('*', "terrasurf init fatal: size ", w, " x ", h, " is beyond ", max_terrain_side,
                   " points a side, the surface stays empty");
        width = height = 0;
    }
    const size_t n = size_t(width) * size_t(height);
    altitudes.assign(n, 0.0f);
    normals.assign(n, vecco<double, 3>(0, 0, -1));
    labels.assign(n, 0);
}

void terrasurf::refresh(const std::vector<ref<terrain>>& terrains, int type) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) refresh_point_altitude(terrains, x, y, type);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) refresh_point_normal(x, y);
}

void terrasurf::refresh_point(const std::vector<ref<terrain>>& terrains, int x, int y, int type) {
    refresh_point_altitude(terrains, x, y, type);
    refresh_point_normal(x, y);
}

void terrasurf::refresh_point_altitude(const std::vector<ref<terrain>>& terrains, int x, int y,
                                       int type) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    float best = no_terrain_altitude;
    std::int32_t label = 0;
    for (const ref<terrain>& t : terrains) {
        if (type == visual_type && t->transparent_flag) continue;
        double candidate = 0;
        if (type == solid_type)
            candidate = t->get_altitude(x, y) + t->solid_offset;
        else if (type == visual_type)
            candidate = t->get_filtered_altitude(x, y);
        const float c = float(candidate);
        // Strict comparison: on a tie the earlier terrain in the list keeps both its value and its
        // label.
        if (c < best) {
            best = c;
            label = t->label_id;
        }
    }
    const size_t i = size_t(y) * size_t(width) + size_t(x);
    altitudes[i] = best;
    labels[i] = label;
}

void terrasurf::refresh_point_normal(int x, int y) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    static const int ring[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                   {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    const size_t i = size_t(y) * size_t(width) + size_t(x);
    const vecco<float, 3> p(float(x), float(y), altitudes[i]);
    vecco<float, 3> found[8];
    int n = 0;
    // Off-grid neighbours are skipped, so an edge point gathers 5 and a corner 3, and the pairs
    // below join consecutive entries of this shortened list.
    for (const auto& step : ring) {
        const int nx = x + step[0], ny = y + step[1];
        if (nx < 0 || nx >= width || ny < 0 || ny >= height) continue;
        found[n++] = vecco<float, 3>(float(nx), float(ny),
                                     altitudes[size_t(ny) * size_t(width) + size_t(nx)]);
    }
    vecco<float, 3> sum;
    // One face normal per consecutive pair. On flat ground, neighbours (0, -1) and (1, -1) give d1
    // = (0, -1, 0), d2 = (1, -1, 0) and cross (0, 0, 1); negating the sum later gives (0, 0, -1),
    // up.
    for (int k = 1; k < n; ++k) {
        vecco<float, 3> d1 = found[k - 1], d2 = found[k];
        for (int a = 0; a < 3; ++a) {
            d1[a] -= p[a];
            d2[a] -= p[a];
        }
        vecco<float, 3> c = cross(d1, d2);
        const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        // A degenerate pair still adds a unit vector instead of dividing by a zero length.
        if (length == 0)
            c = vecco<float, 3>(1, 0, 0);
        else
            for (int a = 0; a < 3; ++a) c[a] /= length;
        for (int a = 0; a < 3; ++a) sum[a] += c[a];
    }
    // An all-zero sum gets the straight-up default instead of a division by zero.
    if (sum[0] == 0 && sum[1] == 0 && sum[2] == 0) {
        normals[i] = vecco<double, 3>(0, 0, -1);
        return;
    }
    const double length =
        std::sqrt(double(sum[0]) * sum[0] + double(sum[1]) * sum[1] + double(sum[2]) * sum[2]);
    normals[i] = vecco<double, 3>(-sum[0] / length, -sum[1] / length, -sum[2] / length);
}

int terrasurf::clamped_index(int x, int y) const {
    return clamp_to_grid(y, height) * width + clamp_to_grid(x, width);
}

double terrasurf::get_point_altitude(int x, int y) const {
    if (altitudes.empty()) return no_terrain_altitude;
    return altitudes[clamped_index(x, y)];
}

std::int32_t terrasurf::get_label(int x, int y) const {
    if (labels.empty()) return 0;
    return labels[clamped_index(x, y)];
}

void terrasurf::get_surface(const vecco<double, 3>& p, double& altitude,
                            vecco<double, 3>& normal) const {
    if (altitudes.empty()) {
        altitude = no_terrain_altitude;
        normal = vecco<double, 3>(0, 0, -1);
        return;
    }
    const int x0 = clamp_to_grid(to_int_clamped(p[0]), width);
    const int y0 = clamp_to_grid(to_int_clamped(p[1]), height);
    const int x1 = clamp_to_grid(x0 + 1, width);
    const int y1 = clamp_to_grid(y0 + 1, height);
    // The weights use the floor fraction of the raw coordinate: at p[0] = 3.5 the columns x0 and
    // x1 weigh 0.5 each.
    const double wx = cosine_weight(p[0]);
    const double wy = cosine_weight(p[1]);
    const auto alt = [&](int x, int y) { return double(altitudes[size_t(y) * width + x]); };
    const float a0 = float((1 - wx) * alt(x0, y0) + wx * alt(x1, y0));
    const float a1 = float((1 - wx) * alt(x0, y1) + wx * alt(x1, y1));
    altitude = float((1 - wy) * a0 + wy * a1);
    const auto nrm = [&](int x, int y) { return normals[size_t(y) * width + x]; };
    for (int a = 0; a < 3; ++a) {
        const double n0 = (1 - wx) * nrm(x0, y0)[a] + wx * nrm(x1, y0)[a];
        const double n1 = (1 - wx) * nrm(x0, y1)[a] + wx * nrm(x1, y1)[a];
        normal[a] = (1 - wy) * n0 + wy * n1;
    }
}

double terrasurf::get_shadow(const vecco<double, 3>& p, const vecco<double, 3>& step) const {
    double shade = 0.5;
    // shade shrinks by 0.8 per step: sample 0 gives 0.5, sample 1 gives 0.4, sample 2 gives 0.32.
    for (int k = 0; k < 8; ++k, shade *= 0.8) {
        const double qx = p[0] + k * step[0], qy = p[1] + k * step[1], qz = p[2] + k * step[2];
        const int i = to_int_clamped(qx), j = to_int_clamped(qy);
        if (i < 0 || i >= width || j < 0 || j >= height) return 0;
        // A sample counts only when more than 0.1 below the stored altitude (larger z is lower),
        // so a point lying on the surface does not shade itself at k = 0.
        if (altitudes[size_t(j) * width + i] + 0.1 < qz) return shade;
    }
    return 0;
}

void refresh_terrain_surfaces(const std::vector<ref<terrain>>& terrains, terrasurf& solid,
                              terrasurf& visual) {
    solid.refresh(terrains, terrasurf::solid_type);
    for (const ref<terrain>& t : terrains) t->refresh_filters(&solid);
    visual.refresh(terrains, terrasurf::visual_type);
    for (const ref<terrain>& t : terrains) t->refresh_visibility(&visual);
}
