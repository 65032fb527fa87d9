// The sky behind the world: a colour that follows the time of day over a turning star
// field, an optional darkening, and a view-fixed layer of drifting cloud puffs whose size
// comes from two cross-fading noise layers. It also clears the buffers in pass 0 and fills
// the stencil in pass 4. Owned by the world (and one by the title mode); main thread only.
#pragma once

#include <string>
#include <vector>

#include "render/quad_corners.h"
#include "util/fastnoise.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/texture.h"
#include "util/tracer.h"
#include "util/vecco.h"

class sky {
  public:
    TRACER_STRUCT(sky);

    struct air_layer {
        ref<fastnoise> noise;  // empty only before the layers are made
        vecco<double, 3> offset;
        double scale = 0;
        // 0 while the layer has no noise yet.
        double get_moisture(const vecco<double, 3>& p) const;
    };

    struct puff {
        double size = 0;
        double aspect = 0;
        vecco<double, 3> position;
        double speed = 0;
        vecco<double, 3> velocity;
        double screen_x = 0, screen_y = 0;
        double density = 0;
        double opacity = 0;
        double width = 0, height = 0;
    };

    rngen rn;
    ref<texture> stars;
    // A game's optional soft, round puff picture (with alpha): when it is there, each puff
    // is drawn through it, so clouds are soft instead of flat squares; without it, flat.
    ref<texture> puff_picture;
    double daytime = 0;
    vecco<double, 3> sun;
    double darken_amount = 0;
    vecco<float, 4> darken_color;
    vecco<double, 3> wind;
    double noise_scale = 0;
    double layer_rate = 0;
    double cloud_base = 0;
    ref<image> alpha_image;
    ref<image> color_image;
    std::vector<puff> puffs;
    air_layer layers[2];
    double layer_mix = 0;
    int cur_layer = 0;
    // The quads of the last cloud drawing, kept so that drawing allocates only when the
    // puffs grow: the bodies' corners, then from 4 x the puff count the rims' corners.
    std::vector<quad_corner> cloud_corners;

    sky() = default;
    virtual ~sky() = default;

    // Seeds from the game's random stream and loads the star texture and the ramps; without
    // stars nothing else is made (reported), and the sky then draws only what it holds.
    void init();
    // The defaults of the weather, both air layers and the initial puffs (init's last steps).
    void init_weather();
    void set_daytime(double new_daytime, const vecco<double, 3>& new_sun);
    void set_wind(const vecco<double, 3>& new_wind, double new_noise_scale, double new_layer_rate,
                  double new_cloud_base);
    void darken(double amount, const vecco<float, 4>& colour);
    // Empty paths mean the default ramps.
    void set_sky_color_images(std::string colour_path, std::string alpha_path);

    void update(double dt);
    void render(int level, int pass);
    void render_sky();
    void render_clouds();
    void render_underworld();

    // Clouds and air layers.
    void init_air_layer(air_layer& layer);
    double get_air_moisture(const vecco<double, 3>& p) const;
    void next_air_layer();
    void init_puff(puff& p, int edge);
    void filter_puff(puff& p);
    void init_puffs(double density);
    // Fills cloud_corners for render_clouds; gives the corner counts of bodies and rims.
    void fill_cloud_corners(double grey, double highlight, size_t& bodies, size_t& rims);

    // A field length snapped to the pixel grid of the view.
    static double snap(double v);
    // The ramp column of the time of day, the red of the opacity ramp there (0 without the
    // ramp), and the sky colour there ((0, 0, 0, 0) without both ramps).
    int ramp_column() const;
    double ramp_opacity() const;
    vecco<float, 4> sky_colour() const;
};
