// The sound renderable: draws nothing and plays one sample on a mixer voice, once or at a
// rate, after an optional delay, with an optional random swing of rate, volume and pan; the
// sample can come from the terrain under the body instead. Not positional. It reaches the
// mixer and the terrain through the installed sound outlet, and it restarts only the voice
// that is still its own: a voice that finished and went to another user is left alone.
#pragma once

#include "renderables/renderable.h"
#include "renderables/sound_outlet.h"
#include "util/rngen.h"
#include "util/sample.h"

class renderable_sound : public renderable {
  public:
    TRACER_STRUCT(renderable_sound);
    // Every field holds its default before lua_init, so a description that stops being read
    // after a failed load leaves defined settings.
    ref<::sample> sample;
    double rate = 1;
    double volume = 1;
    double pan = 0;  // 0 is the left channel, 0.5 the centre
    double delay = 0;
    bool swing_flag = false;
    double swing_rate_range = 0;
    double swing_volume_range = 0;
    double swing_pan_range = 0;
    bool repeat_flag = false;
    double repeat_counter = 0;
    double repeat_rate = 1;
    bool terrain_step_flag = false;
    rngen rn;
    bool played_flag = false;
    ref<sound_voice> voice;

    renderable_sound();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // Leaves both corners as passed: a sound has no extent.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;
    void play(particle* body);
};
