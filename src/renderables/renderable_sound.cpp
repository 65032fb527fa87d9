/*
 * Plays a sample through a voice from the sound outlet, driven only by update: a delay runs down
 * first, then the sound plays once or accrues plays at repeat_rate. play picks the sample, from
 * the terrain under the body if asked, reuses its voice while it is sounding and applies the
 * swing.
 */
#include "renderables/renderable_sound.h"

#include "util/loader.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/particle.h"
#include "util/to_int.h"

namespace {

// The kind's generator always starts here, so its swings replay alike.
constexpr unsigned long sound_seed = 1000;

ref<sample> load_named_sample(const std::string& name) {
    return loader ? loader->load_sample(name) : ref<sample>();
}

}  // namespace

renderable_sound::renderable_sound() {
    rn.seed(sound_seed);
}

void renderable_sound::lua_init(lua_State* L) {
    const std::string name = luahelp_table_getstring(L, "base_sample", "");
    // An empty name leaves no sample, so only a terrain step can supply one later.
    if (!name.empty()) {
        sample = load_named_sample(name);
        if (!sample) {
            log_report('*', "renderable sound lua init fatal: couldn't load sample ``", name, "''");
            return;
        }
    }
    rate = luahelp_table_getnumber(L, "rate", 1);
    volume = luahelp_table_getnumber(L, "volume", 1);
    pan = luahelp_table_getnumber(L, "pan", 0);
    delay = luahelp_table_getnumber(L, "delay", 0);
    swing_flag = luahelp_table_getboolean(L, "swing_flag", false);
    swing_rate_range = luahelp_table_getnumber(L, "swing_rate_range", 0);
    swing_volume_range = luahelp_table_getnumber(L, "swing_volume_range", 0);
    swing_pan_range = luahelp_table_getnumber(L, "swing_pan_range", 0);
    repeat_flag = luahelp_table_getboolean(L, "repeat_flag", false);
    repeat_counter = luahelp_table_getnumber(L, "repeat_counter", 0);
    const double repeat_time = luahelp_table_getnumber(L, "repeat_time", 1);
    // repeat_time 0.25 gives 4 plays per second unless repeat_rate is given.
    repeat_rate = luahelp_table_getnumber(L, "repeat_rate", 1 / repeat_time);
    terrain_step_flag = luahelp_table_getboolean(L, "terrain_step_flag", false);
    // Reseeding here makes every initialised copy draw the same swings.
    rn.seed(sound_seed);
}

void renderable_sound::update(particle* body, double dt) {
    // The update that runs the delay out plays nothing; playing starts on the next one.
    if (delay > 0) {
        delay -= dt;
    } else if (repeat_flag) {
        // At rate 4 and dt 0.1 the counter gains 0.4 per update and plays on the third, keeping
        // 0.2.
        repeat_counter += dt * repeat_rate;
        // One play at most, however far the counter ran ahead; the rest is paid off later.
        if (repeat_counter >= 1) {
            play(body);
            repeat_counter -= 1;
        }
    } else if (!played_flag) {
        play(body);
        played_flag = true;
    }
}

void renderable_sound::play(particle* body) {
    sound_outlet* outlet = get_sound_outlet();
    if (terrain_step_flag) {
        if (!body) {
            log_report('*', "renderable sound play fatal: no body particle");
            return;
        }
        const ref<terrain> top = outlet ? outlet->find_top_terrain(to_int_clamped(body->p[0]),
                                                                   to_int_clamped(body->p[1]))
                                        : ref<terrain>();
        if (!top) return;
        // A terrain's step sample replaces the current one and stays for later plays; a terrain
        // without one keeps the previous sample.
        if (!top->step_sample.empty()) sample = load_named_sample(top->step_sample);
    }
    if (!sample) return;
    // A voice that is still sounding is started again, cutting the last play short.
    if (!voice || !voice->is_sounding())
        voice = outlet ? outlet->allocate_voice() : ref<sound_voice>();
    if (!voice) return;
    double r = rate, v = volume, p = pan;
    if (swing_flag) {
        r += (2 * rn.get() - 1) * swing_rate_range;
        v += (2 * rn.get() - 1) * swing_volume_range;
        p += (2 * rn.get() - 1) * swing_pan_range;
    }
    voice->start(sample, r, v, p);
}

void renderable_sound::render(particle*, rstate&) {}

void renderable_sound::compute_bounding_box(vecco<double, 3>&, vecco<double, 3>&) {}
