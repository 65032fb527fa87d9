/*
 * Draws the sky behind the scene. The clear pass clears all buffers, and the stencil fill pass
 * marks the whole view in the stencil. The sky passes draw stars turned by the time of day, a
 * colour wash read from two ramp images and an optional darkening, only where the stencil bit is
 * 0, and then call render_clouds. init loads the textures and ramps and rebuilds the weather.
 * set_daytime, set_wind and darken only store values that the next render reads.
 */
#include "render/sky.h"

#include <GL/glew.h>

#include <cmath>

#include "render/renderpass.h"
#include "util/random_streams.h"
#include "util/loader.h"
#include "util/log.h"
#include "util/rendertools.h"
#include "util/texture.h"

namespace {

// A texture counts as loaded only when it exists with a GL name other than -1.
bool holds_texture(const ref<texture>& t) {
    return t && t->gl_name != -1;
}

// Depth writes as the drawer found them: inside the transparent pass they are off.
struct depth_mask_keeper {
    GLboolean found = GL_TRUE;
    depth_mask_keeper() { glGetBooleanv(GL_DEPTH_WRITEMASK, &found); }
    // Restoring on scope exit covers every path out of the drawer.
    ~depth_mask_keeper() { glDepthMask(found); }
};

void full_view_quad(const vecco<float, 4>& colour) {
    glColor4f(colour[0], colour[1], colour[2], colour[3]);
    // The screen-quad helper covers the view in the colour just set.
    rendertools::blit_ortho_screen_quad();
}

}  // namespace

void sky::init() {
    // Seeding from the game's seed ties the random puff count to that seed.
    rn.seed(static_cast<unsigned long>(game::RN_get_seed()));
    if (loader) stars = loader->load_texture("data/environment/stars.jpg", false);
    // Without stars, init returns before loading the colour ramps and before setting up the
    // weather.
    if (!holds_texture(stars)) {
        stars.clear();
        log_line('*', "sky init fatal: couldn't load stars");
        return;
    }
    // Looked for first, so a game without the picture gets no report for it.
    const char* const puff_path = "data/environment/cloud_puff.png";
    puff_picture.clear();
    if (loader->file_exists(puff_path)) puff_picture = loader->load_texture(puff_path, false);
    if (!holds_texture(puff_picture)) puff_picture.clear();
    // Empty paths select the default colour and alpha ramp images.
    set_sky_color_images("", "");
    init_weather();
}

void sky::init_weather() {
    darken_amount = 0;
    wind = vecco<double, 3>(0.15, 0, 0);
    noise_scale = 0.4;
    layer_rate = 0.025;
    cloud_base = 0.5;
    layer_mix = 0;
    cur_layer = 0;
    init_air_layer(layers[0]);
    init_air_layer(layers[1]);
    // The puff list is rebuilt from scratch, with its count drawn from the seeded stream.
    const int count = rn.get_index(75) + 150;
    puffs.clear();
    for (int i = 0; i < count; ++i) {
        puff p;
        init_puff(p, -1);
        puffs.push_back(p);
    }
}

void sky::set_daytime(double new_daytime, const vecco<double, 3>& new_sun) {
    daytime = new_daytime;
    sun = new_sun;
}

void sky::set_wind(const vecco<double, 3>& new_wind, double new_noise_scale, double new_layer_rate,
                   double new_cloud_base) {
    wind = new_wind;
    noise_scale = new_noise_scale;
    layer_rate = new_layer_rate;
    cloud_base = new_cloud_base;
}

void sky::darken(double amount, const vecco<float, 4>& colour) {
    darken_amount = amount;
    darken_color = colour;
}

void sky::set_sky_color_images(std::string colour_path, std::string alpha_path) {
    // The colour image must load before the alpha image is tried. If it fails, the previous alpha
    // image stays.
    if (colour_path.empty()) colour_path = "data/environment/sky_color.png";
    ref<image> colour = loader ? loader->load_image(colour_path) : ref<image>();
    if (!colour) {
        color_image.clear();
        log_line('*', "sky init fatal: couldn't load sky color image");
        return;
    }
    color_image = colour;
    if (alpha_path.empty()) alpha_path = "data/environment/sky_alpha.png";
    alpha_image = loader ? loader->load_image(alpha_path) : ref<image>();
    // A missing alpha image is only logged. sky_colour then returns transparent black and
    // render_sky skips the wash.
    if (!alpha_image) log_line('*', "sky init fatal: couldn't load sky alpha image");
}

int sky::ramp_column() const {
    // The column is daytime times the image width: daytime 0.5 on a 256-wide ramp reads column
    // 128.
    return alpha_image ? static_cast<int>(alpha_image->w * daytime) : 0;
}

double sky::ramp_opacity() const {
    if (!alpha_image) return 0;
    // The first channel of the alpha ramp's row 0 at that column is the sky's opacity.
    return alpha_image->get_pixel(vecco<int, 2>(ramp_column(), 0))[0];
}

vecco<float, 4> sky::sky_colour() const {
    if (!alpha_image || !color_image) return vecco<float, 4>(0, 0, 0, 0);
    vecco<float, 4> colour = color_image->get_pixel(vecco<int, 2>(ramp_column(), 0));
    // The colour ramp gives RGB and the alpha ramp replaces its alpha.
    colour[3] = static_cast<float>(ramp_opacity());
    return colour;
}

void sky::render(int level, int pass) {
    // The clear pass clears colour, depth and stencil together, which also removes any stencil
    // marks.
    if (pass == pass_clear) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        return;
    }
    if (pass != pass_sky && pass != pass_sky_over && pass != pass_stencil_fill) return;
    depth_mask_keeper keep_depth_mask;
    glDisable(GL_LIGHTING);
    // The sky neither writes nor tests depth, so scene geometry drawn later covers it.
    glDepthMask(GL_FALSE);
    glDisable(GL_DEPTH_TEST);
    // Writes stencil 1 over the whole view with colour writes off. Any later render_sky draws
    // nowhere until the stencil is cleared.
    if (pass == pass_stencil_fill) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, 1, 1);
        glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        full_view_quad(vecco<float, 4>(1, 1, 1, 1));
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDisable(GL_STENCIL_TEST);
    } else if (level >= 0 || level == -500) {
        render_sky();
        render_clouds();
    }
    // Depth test and lighting return to the resting state; the depth mask comes back when
    // keep_depth_mask leaves scope.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
}

void sky::render_sky() {
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 1);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glPushMatrix();
    // Turns the modelview 360 x daytime degrees about z: daytime 0.25 gives 90 degrees.
    glRotated(360.0 * daytime, 0, 0, 1);
    if (holds_texture(stars)) {
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(stars->gl_name));
        glEnable(GL_TEXTURE_2D);
        full_view_quad(vecco<float, 4>(1, 1, 1, 1));
        glDisable(GL_TEXTURE_2D);
    }
    if (alpha_image && color_image) {
        // The wash blends over the stars by its ramp opacity, and the current colour goes back to
        // white afterwards.
        glEnable(GL_BLEND);
        full_view_quad(sky_colour());
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
    }
    // darken_amount is the blend alpha of darken_color over the view; 0 or less skips it.
    if (darken_amount > 0) {
        vecco<float, 4> colour = darken_color;
        colour[3] = static_cast<float>(darken_amount);
        glEnable(GL_BLEND);
        full_view_quad(colour);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
    }
    glPopMatrix();
    glDisable(GL_STENCIL_TEST);
}

void sky::render_underworld() {
    depth_mask_keeper keep_depth_mask;
    // Paints the view opaque black with depth writes on, then clears depth so the quad hides
    // nothing drawn afterwards.
    glDepthMask(GL_TRUE);
    full_view_quad(vecco<float, 4>(0, 0, 0, 1));
    glColor4f(1, 1, 1, 1);
    glClear(GL_DEPTH_BUFFER_BIT);
}
