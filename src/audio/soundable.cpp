#include "audio/soundable.h"

#include <cmath>

#include "audio/ridaz_mixer.h"
#include "audio/soundable_group.h"
#include "audio/soundable_once.h"
#include "audio/soundable_repeat.h"
#include "audio/soundable_sequence.h"
#include "audio/soundable_step.h"
#include "audio/soundable_sway.h"
#include "audio/soundable_union.h"
#include "util/object_seed.h"
#include "util/description_level.h"
#include "util/kind_table.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"
#include "util/particle.h"

namespace {

// The kinds in the order the factory tests their words; "none" (the base) comes first.
const kind_entry<soundable> soundable_kinds[] = {
    {"once", make_kind<soundable, soundable_once>},
    {"repeat", make_kind<soundable, soundable_repeat>},
    {"step", make_kind<soundable, soundable_step>},
    {"sway", make_kind<soundable, soundable_sway>},
    {"union", make_kind<soundable, soundable_union>},
    {"sequence", make_kind<soundable, soundable_sequence>},
};

}  // namespace

void soundable::lua_init(lua_State*) {}

void soundable::update(const sstate&, double) {}

void soundable::close() {}

bool soundable::is_finished() {
    return false;
}

vecco<double, 3> soundable::get_effective_position() const {
    return body ? body->p : position;
}

void soundable::init() {
    rng.seed(static_cast<unsigned long>(draw_object_seed()));
}

void soundable::attenuate(const sstate& listener, double& volume, double& pan) const {
    const vecco<double, 3> s = get_effective_position();
    const vecco<double, 3>& l = listener.position;
    const double d = (s - l).length();
    if (!std::isfinite(d)) {
        volume = 0;
        pan = 0.5;
        return;
    }
    volume = volume / std::exp(0.1 * d);
    double side = -(s[0] - l[0]) / 100;
    side = side < -0.5 ? -0.5 : (side > 0.5 ? 0.5 : side);
    pan += side;
    if (!std::isfinite(volume)) volume = 0;
    if (!std::isfinite(pan)) pan = 0.5;
}

void soundable::play(const sstate& listener, const std::string& name, double rate, double volume,
                     double pan) {
    attenuate(listener, volume, pan);
    // A voice at rate 0 would hold one frame's value for ever and never come free.
    if (!mixer || !(rate > 0) || !std::isfinite(rate)) return;
    ref<ridaz_voice> started = mixer->allocate_voice();
    if (!started) return;
    started->init("data/sound/" + name + ".wav");
    started->set_params(rate, volume, pan);
    started->ready();
    voice = started;
    voice_owner = started->get_generation();
}

void soundable::group_play(const sstate& listener, const std::string& group,
                           const std::string& name, double rate, double volume, double pan) {
    const ref<soundable_group> found = get_soundable_group(group);
    if (!found) {
        log_report('*', "soundable group play warning: unknown group name ``", group, "''");
        return;
    }
    if (!found->can_add()) return;
    play(listener, name, rate, volume, pan);
    // With no voice free, the last voice is listed again only while it is still this
    // soundable's: the group must never come to stop another user's sound.
    if (voice && voice->get_generation() == voice_owner) found->add(voice);
}

std::string soundable::choose_set_sample(const std::string& name, int count) {
    if (count == 0) return name;
    // A negative count is not taken as "no variants": get_index gives 0 for it, and its draw is
    // still used up, so the soundable's later random values are those of any other count.
    return name + "_" + std::to_string(rng.get_index(count) + 1);
}

double soundable::swing(double value, double swing_amount) {
    const double r = rng.get();
    return value + (r - 0.5) * value * swing_amount;
}

std::string soundable::get_step_sample(const sstate& listener) {
    vecco<double, 3> s = get_effective_position();
    s[2] += 0.1;
    if (!listener.ground) {
        if (!ground_reported)
            log_report('!', "soundable get step sample warning: no area under the source");
        ground_reported = true;
        return "";
    }
    return listener.ground->step_sample_at(s);
}

bool soundable::is_voice_done() const {
    return !voice || voice->get_generation() != voice_owner || voice->is_done();
}

void soundable::stop_voice() {
    if (voice) voice->stop(voice_owner);
    voice.clear();
}

ref<soundable> generate_soundable(lua_State* L) {
    if (!lua_istable(L, -1)) {
        log_report('*', "generate soundable fatal: not a table");
        return ref<soundable>();
    }
    // Unions and sequences build their parts through here; a table that holds itself ends here.
    description_level level(L, "generate soundable");
    if (level.refused()) return ref<soundable>();
    const std::string word = luahelp_table_getstring(L, "type", "");
    ref<soundable> result = mkref(make_kind_by_word(soundable_kinds, word));
    if (!result) {
        log_report('*', "generate soundable fatal: unknown soundable type ``", word, "''");
        return ref<soundable>();
    }
    result->init();
    const luahelp_reader reader("soundable " + word + " lua init");
    // A Lua error inside lua_init unwinds through the handle, which deletes the object.
    result->lua_init(L);
    return result;
}

std::vector<std::string> soundable_type_words() {
    std::vector<std::string> words{"none"};
    for (const kind_entry<soundable>& entry : soundable_kinds) words.push_back(entry.word);
    return words;
}

int soundable_int(lua_State* L, const char* key, int default_value) {
    return to_int_clamped(luahelp_table_getnumber(L, key, default_value));
}
