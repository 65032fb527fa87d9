#include "audio/soundable_step.h"

#include <cmath>

#include "util/log.h"
#include "util/luahelp.h"
#include "util/particle.h"

namespace {

struct pitch_variant {
    const char* suffix;
    double rate_factor;
};

const pitch_variant pitch_variants[] = {
    {"_low", 0.64}, {"_midlow", 0.8}, {"", 1.0}, {"_midhigh", 1.25}, {"_high", 1.5625},
};

// The block level a height lies in (a level is 0.5 high); a height that is not finite lies
// in none, so it never counts as a crossing.
bool level_of(double z, double& level) {
    level = std::floor(2 * z);
    return std::isfinite(level);
}

}  // namespace

soundable_step::profile_map& soundable_step::profiles() {
    static profile_map table;
    return table;
}

void soundable_step::add_profile_layers(const std::string& key, const std::string& sample,
                                        double rate, double rate_swing, double volume,
                                        double volume_swing) {
    profile_map& table = profiles();
    const auto existing = table.find(key);
    if (existing != table.end() && existing->second.size() >= max_layers) {
        log_report('!', "soundable step add profile layers warning: profile ``", key,
                   "'' is full, layer ``", sample, "'' dropped");
        return;
    }
    for (const pitch_variant& variant : pitch_variants) {
        table[key + variant.suffix].push_back(
            {sample, rate * variant.rate_factor, rate_swing, volume * 0.25, volume_swing});
    }
}

void soundable_step::play_profile_layer(const sstate& listener, const profile_layer& layer) {
    const double r = swing(layer.rate, layer.rate_swing);
    const double v = swing(layer.volume, layer.volume_swing);
    play(listener, "step/" + layer.sample_name, r, v, 0.5);
}

void soundable_step::lua_init(lua_State* L) {
    delay = luahelp_table_getnumber(L, "delay", 0.0);
    altistep = luahelp_table_getboolean(L, "altistep_flag", false);
}

void soundable_step::update(const sstate& listener, double dt) {
    countdown -= dt;
    bool step = false;
    double now = 0, before = 0;
    if (altistep && body && level_of(body->p[2], now) && level_of(body->prev_p[2], before) &&
        now != before) {
        step = true;
        countdown = delay;
    } else if (countdown <= 0) {
        step = true;
        countdown += delay;
        // A delay of 0 or below steps at every update; the countdown must not run away.
        if (!(delay > 0)) countdown = 0;
    }
    if (!step) return;
    const std::string key = get_step_sample(listener);
    // "" is air or ground that could not be named: no footstep, even under a profile "".
    if (key.empty()) return;
    const profile_map& table = profiles();
    const auto found = table.find(key);
    if (found == table.end()) return;
    for (const profile_layer& layer : found->second) play_profile_layer(listener, layer);
}
