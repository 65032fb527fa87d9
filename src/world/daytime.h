// The game clock and daylight model owned by the world: game seconds, the hour and day
// fraction, the sun and shadow-light directions and the colours of the sun and of the
// night lamp, chosen by the current area's level and, in the open air, read from two
// daylight ramp images (a missing ramp reads as white). Main thread only.
#pragma once

#include "render/rstate.h"
#include "util/image.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class daytime {
  public:
    TRACER_STRUCT(daytime);

    long double seconds = 0;
    double hour = 0;
    double day_fraction = 0;
    vecco<double, 3> sun_direction;
    vecco<double, 3> shadow_direction;
    ref<image> diffuse_ramp;
    ref<image> ambient_ramp;
    bool lamp_on = false;
    vecco<float, 4> diffuse;
    vecco<float, 4> ambient;
    vecco<float, 4> lamp_diffuse;
    vecco<float, 4> lamp_ambient;

    daytime() = default;
    virtual ~daytime() = default;

    // Sets the clock, loads the ramps through the loader and computes the open-air state.
    void init(double start_seconds);
    // level, x, y: the current area's world offset z, x, y truncated toward zero. A
    // non-finite step leaves the clock where it is.
    void update(int level, int x, int y, double game_seconds);
    void begin_lighting(int level, rstate& rs);
    void end_lighting();

  private:
    void open_air(int level);
};
