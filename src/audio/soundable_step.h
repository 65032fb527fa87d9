// Footsteps: at a steady beat, and optionally whenever the particle crosses a block level,
// the surface under the particle names a footstep profile whose layers all play at once.
// The profiles are one process-wide table that scripts fill and nothing clears; each added
// layer is stored under five pitch variants of its key. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "audio/soundable.h"

class soundable_step : public soundable {
  public:
    struct profile_layer {
        std::string sample_name;  // under "data/sound/step/", without ".wav"
        double rate = 1;
        double rate_swing = 0;
        double volume = 1;
        double volume_swing = 0;
    };
    using profile_map = std::map<std::string, std::vector<profile_layer>>;

    // Layers past this many under one key are refused with a report: a script that adds a
    // layer every frame must not grow the table without end.
    static constexpr std::size_t max_layers = 32;

    double delay = 0.0;
    double countdown = 0.0;
    bool altistep = false;

    // Appends {sample, rate x factor, rate_swing, volume x 0.25, volume_swing} under key +
    // "_low" (0.64), "_midlow" (0.8), key (1), "_midhigh" (1.25) and "_high" (1.5625).
    static void add_profile_layers(const std::string& key, const std::string& sample, double rate,
                                   double rate_swing, double volume, double volume_swing);
    static profile_map& profiles();

    void play_profile_layer(const sstate& listener, const profile_layer& layer);
    void lua_init(lua_State* L) override;
    void update(const sstate& listener, double dt) override;
};
