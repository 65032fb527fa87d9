// The derived state of a terrain: filtered altitudes and ramp colours (the filters), then,
// against the visual surface, visibility, edge distances and drawing positions.
#include <cmath>
#include <vector>

#include "terrain/terrain.h"
#include "terrain/terrasurf.h"

// Colours are set only by apply_filters, so they follow the unblurred altitude; transparent
// terrains keep the unblurred filtered altitude too, others get three blur passes and then
// centerize_altitudes.
void terrain::refresh_filters(terrasurf* solid) {
    apply_filters(solid);
    if (transparent_flag) return;
    for (int pass = 0; pass < 3; ++pass) blur_altitudes(solid);
    centerize_altitudes(solid);
}

void terrain::apply_filters(terrasurf* solid) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) apply_filters_point(solid, x, y);
}

void terrain::apply_filters_point(terrasurf*, int x, int y) {
    if (!in_grid(x, y)) return;
    point& p = points[index(x, y)];
    float f = p.altitude;
    // Bumps apply only below filter_bump_prelimit, sampled in world coordinates: x = 3 with world
    // offset 10 and freq 0.25 samples at 3.25.
    if (filter_bump_flag && bump_noise && f < filter_bump_prelimit) {
        const vecco<double, 3> at((x + world_offset[0]) * filter_bump_freq,
                                  (y + world_offset[1]) * filter_bump_freq, 0.0);
        f = float(f + filter_bump_amp * bump_noise->noise(at));
    }
    p.filtered_altitude = f;
    // Equal ends would divide by zero: the whole ramp then reads as its minimum end, t = 0,
    // except that a ratio that is infinite still clamps to the end it points to.
    const double span = max_altitude - min_altitude;
    double t = 0;
    if (span != 0)
        t = (f - min_altitude) / span;
    else if (f > max_altitude)
        t = 1;
    // With min -1 and max 0, f = -0.5 gives t = 0.5, an even mix; f = -2 gives -1, clamped to 0.
    t = t > 1 ? 1 : (t < 0 || std::isnan(t) ? 0 : t);
    for (int c = 0; c < 4; ++c) p.color[c] = float(t * max_color[c] + (1 - t) * min_color[c]);
    if (transparent_flag) p.color[3] = float(transparent_alpha);
}

void terrain::blur_altitudes(terrasurf*) {
    static const double weights[3][3] = {{0.35, 0.5, 0.35}, {0.5, 0.75, 0.5}, {0.35, 0.5, 0.35}};
    // A snapshot, so each point averages its neighbours' values from before this pass.
    std::vector<float> scratch(points.size());
    for (size_t i = 0; i < points.size(); ++i) scratch[i] = points[i].filtered_altitude;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            point& p = points[index(x, y)];
            // Points whose raw altitude lies within 2 of zero keep their filtered value. The
            // weights sum to 4.15, so the division gives a weighted mean.
            if (std::fabs(p.altitude) < 2) continue;
            double sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += weights[dy + 1][dx + 1] *
                           scratch[index(clamp_to_grid(x + dx, w), clamp_to_grid(y + dy, h))];
            p.filtered_altitude = float(sum / 4.15);
        }
}

void terrain::centerize_altitudes(terrasurf* solid) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            point& p = points[index(x, y)];
            const double raw = p.altitude;
            double m = p.filtered_altitude;
            // At or above zero, m falls to the lowest raw altitude within 0.25 of zero in the 5 x
            // 5 block, when below the filtered one; below zero, over 3 x 3, m becomes the last raw
            // neighbour lying above the solid surface there while that surface lies above this
            // point.
            const double k = raw < 0 ? 0.5 : 0.8;
            const int reach = raw < 0 ? 1 : 2;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    const int qx = clamp_to_grid(x + dx, w), qy = clamp_to_grid(y + dy, h);
                    const double q = points[index(qx, qy)].altitude;
                    if (raw >= 0) {
                        if (std::fabs(q) < 0.25 && q < m) m = q;
                    } else if (solid) {
                        const double s = solid->get_point_altitude(qx, qy);
                        if (q > s && s > raw) m = q;
                    }
                }
            // Example: raw 0.1, filtered 0.3 and a neighbour at raw 0.1 give m = 0.1 and 0.8 x 0.1
            // + 0.2 x 0.3 = 0.14.
            p.filtered_altitude = float(k * m + (1 - k) * p.filtered_altitude);
        }
}

void terrain::refresh_visibility(terrasurf* visual) {
    mark_all_dirty();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            point& p = points[index(x, y)];
            // Without a visual surface every point at filtered altitude 10 or less counts as
            // visible.
            const float surface = visual ? float(visual->get_point_altitude(x, y)) : 10.0f;
            p.visible = surface >= p.filtered_altitude;
        }
    if (edge_texcoords_flag) compute_edge_distances();
    refresh_points();
    init_renderpoints();
}

void terrain::compute_edge_distances() {
    // Each round d marks the still-zero points touching a point at d - 1 in the round's snapshot:
    // a visible point two steps from hidden ground gets 3, and four or more steps gives 5.
    for (point& p : points) p.edge_distance = p.visible ? 0 : 1;
    std::vector<float> before(points.size());
    for (int d = 2; d <= 5; ++d) {
        for (size_t i = 0; i < points.size(); ++i) before[i] = points[i].edge_distance;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                point& p = points[index(x, y)];
                if (p.edge_distance != 0) continue;
                bool touches = false;
                for (int dy = -1; dy <= 1 && !touches; ++dy)
                    for (int dx = -1; dx <= 1 && !touches; ++dx) {
                        if (dx == 0 && dy == 0) continue;
                        touches =
                            before[index(clamp_to_grid(x + dx, w), clamp_to_grid(y + dy, h))] ==
                            d - 1;
                    }
                if (touches) p.edge_distance = float(d);
            }
    }
    for (point& p : points)
        if (p.edge_distance == 0) p.edge_distance = 5;
}

void terrain::refresh_points() {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) refresh_point(x, y);
}

void terrain::refresh_point(int x, int y) {
    if (!in_grid(x, y)) return;
    point& p = points[index(x, y)];
    p.pos[0] = float(x + 0.5);
    p.pos[1] = float(y + 0.5);
    p.pos[2] = p.filtered_altitude;
}
