// The cloud half of the sky: puffs drifting across a view-fixed field, sized by a moisture
// field of two noise layers that cross-fade into fresh noise over time.
#include <GL/glew.h>

#include <algorithm>
#include <cmath>

#include "render/quad_corners.h"
#include "render/sky.h"
#include "render/screen_geometry.h"

namespace {

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The field is a square of +-10 field units.
constexpr double field_edge = 10.0;

}  // namespace

double sky::air_layer::get_moisture(const vecco<double, 3>& p) const {
    if (!noise) return 0;
    return noise->noise(vecco<double, 3>((p[0] + offset[0]) * scale, (p[1] + offset[1]) * scale,
                                         (p[2] + offset[2]) * scale));
}

double sky::snap(double v) {
    if (screen.view_w <= 0) return v;
    return std::floor(v * screen.view_w / 10.0) * 10.0 / screen.view_w;
}

void sky::init_air_layer(air_layer& layer) {
    layer.noise = ref<fastnoise>(new fastnoise);
    layer.noise->init(rn.get_index(10000000));
    layer.offset = vecco<double, 3>();
    layer.scale = noise_scale;
}

double sky::get_air_moisture(const vecco<double, 3>& p) const {
    return (1 - layer_mix) * layers[cur_layer].get_moisture(p) +
           layer_mix * layers[1 - cur_layer].get_moisture(p);
}

void sky::next_air_layer() {
    cur_layer = 1 - cur_layer;
    init_air_layer(layers[1 - cur_layer]);
    layer_mix = std::fmod(layer_mix, 1.0);
}

void sky::init_puff(puff& p, int edge) {
    p.size = 0.7 + 0.6 * rn.get();
    p.aspect = 0.7 + 0.6 * rn.get();
    p.speed = (0.8 + 0.4 * rn.get()) * p.size;
    p.velocity = wind * p.speed;
    const double r = rn.get();
    const double x = 2 * rn.get() - 1;
    const double y = 2 * rn.get() - 1;
    vecco<double, 3> position(x, y, 0);
    safe_normalize(position);
    p.position = position * (field_edge * r);
    switch (edge) {
        case 0:
            p.position[1] = -field_edge;
            break;
        case 1:
            p.position[0] = field_edge;
            break;
        case 2:
            p.position[1] = field_edge;
            break;
        case 3:
            p.position[0] = -field_edge;
            break;
        default:
            break;
    }
    filter_puff(p);
}

void sky::filter_puff(puff& p) {
    p.screen_x = snap(p.position[0]);
    p.screen_y = snap(p.position[1]);
    const double m = get_air_moisture(p.position);
    p.density = ((1 - cloud_base) * std::tanh(3 * (m - 0.25)) + cloud_base) * p.size * 1.5;
    p.opacity = clamp01(p.density - 0.2);
    p.width = snap(p.density);
    p.height = snap(p.density * p.aspect);
}

void sky::init_puffs(double density) {
    puffs.clear();
    const int count = static_cast<int>(density * (rn.get_index(75) + 150));
    for (int i = 0; i < count; ++i) {
        puff p;
        init_puff(p, -1);
        puffs.push_back(p);
    }
}

void sky::update(double dt) {
    for (air_layer& layer : layers) layer.offset -= wind * (0.5 * dt);
    layer_mix += dt * layer_rate;
    if (layer_mix > 1) next_air_layer();
    for (puff& p : puffs) {
        p.velocity = wind * p.speed;
        p.position += p.velocity * dt;
        if (p.position[1] > field_edge)
            init_puff(p, 0);
        else if (p.position[0] < -field_edge)
            init_puff(p, 1);
        else if (p.position[1] < -field_edge)
            init_puff(p, 2);
        else if (p.position[0] > field_edge)
            init_puff(p, 3);
        filter_puff(p);
    }
    // Stable: puffs of equal opacity keep the order they had. Drawn through a puff picture, the
    // first of two overlapping puffs shows its shape over the other's, so a sort free to swap
    // equals would make a sky that stands still flicker at every update.
    std::stable_sort(puffs.begin(), puffs.end(),
                     [](const puff& a, const puff& b) { return a.opacity > b.opacity; });
}

namespace {

// One puff's quad; the texture coordinates matter only while a puff picture is bound.
quad_corner* put_puff(quad_corner* c, double x, double y, double half_w, double half_h, double z,
                      const float (&rgba)[4]) {
    const auto corner = [&](float u, float v, double cx, double cy) {
        *c++ = {{u, v},
                {rgba[0], rgba[1], rgba[2], rgba[3]},
                {static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(z)}};
    };
    corner(1, 0, x + half_w, y - half_h);
    corner(1, 1, x + half_w, y + half_h);
    corner(0, 1, x - half_w, y + half_h);
    corner(0, 0, x - half_w, y - half_h);
    return c;
}

}  // namespace

void sky::fill_cloud_corners(double grey, double highlight, size_t& bodies, size_t& rims) {
    // Bodies from the front, rims from the middle: at most one of each per puff.
    const size_t half = 4 * puffs.size();
    if (cloud_corners.size() < 2 * half) cloud_corners.resize(2 * half);
    quad_corner* body = cloud_corners.data();
    quad_corner* rim = body + half;
    const float body_grey = static_cast<float>(grey);
    for (const puff& p : puffs) {
        const double a = p.opacity;
        if (a == 0) continue;
        const float body_colour[4] = {body_grey, body_grey, body_grey,
                                      static_cast<float>(0.85 * a * a)};
        body = put_puff(body, p.screen_x, p.screen_y, p.width / 2, p.height / 2,
                        a < 0.75 ? -10.02 : -10, body_colour);
        const double s = snap(0.1 * std::clamp(4 * (a - 0.75), 0.0, 1.0));
        if (s == 0) continue;
        const double q = std::clamp((a - 0.25) / 0.75, 0.0, 1.0);
        const float rim_colour[4] = {1, 1, 1, static_cast<float>(std::sqrt(q) * highlight)};
        rim = put_puff(rim, p.screen_x - 0.5 * sun[0] * s, p.screen_y - 0.75 * s, (p.width + s) / 2,
                       (p.height + s) / 2, -10.01, rim_colour);
    }
    bodies = static_cast<size_t>(body - cloud_corners.data());
    rims = static_cast<size_t>(rim - (cloud_corners.data() + half));
}

void sky::render_clouds() {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 1, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    const double c = ramp_opacity();
    size_t bodies = 0, rims = 0;
    fill_cloud_corners(0.75 * c + 0.15, 0.95 * c * c, bodies, rims);
    const quad_arrays arrays{.colour = true, .uv = static_cast<bool>(puff_picture)};

    glPushMatrix();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (arrays.uv) {
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(puff_picture->gl_name));
    }
    draw_quad_corners(cloud_corners.data(), bodies, arrays);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    draw_quad_corners(cloud_corners.data() + 4 * puffs.size(), rims, arrays);
    if (arrays.uv) glDisable(GL_TEXTURE_2D);
    // Every quad ends on the picture's corner (0, 0), which stays current for later drawers.
    if (bodies > 0) glTexCoord2f(0, 0);
    glColor4f(1, 1, 1, 1);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glPopMatrix();
    glDisable(GL_STENCIL_TEST);
}
