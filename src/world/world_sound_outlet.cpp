#include "world/world_sound_outlet.h"

#include "audio/ridaz_mixer.h"
#include "renderables/sound_outlet.h"
#include "world/world.h"

namespace {

// A voice stays its borrower's only while its generation is the one it was lent with: once
// it finishes, the mixer may lend it to someone else, who then owns its next sound.
class lent_mixer_voice : public sound_voice {
  public:
    lent_mixer_voice(const ref<ridaz_voice>& lent)
        : voice(lent), generation(lent->get_generation()) {}

    bool is_sounding() const override {
        return voice->get_generation() == generation && !voice->is_done();
    }

    void start(const ref<sample>& base, double rate, double volume, double pan) override {
        if (voice->get_generation() != generation) return;
        voice->init(base);
        voice->set_params(rate, volume, pan);
        voice->ready();
    }

  private:
    ref<ridaz_voice> voice;
    uint32_t generation;
};

class world_sound_outlet : public sound_outlet {
  public:
    ref<sound_voice> allocate_voice() override {
        const ref<ridaz_voice> lent = mixer ? mixer->allocate_voice() : ref<ridaz_voice>();
        if (!lent) return ref<sound_voice>();
        return mkref<sound_voice>(new lent_mixer_voice(lent));
    }

    ref<terrain> find_top_terrain(int x, int y) override {
        if (!cur_world || !cur_world->cur_area) return ref<terrain>();
        return cur_world->cur_area->find_top_terrain(x, y);
    }
};

world_sound_outlet outlet;

}  // namespace

void install_world_sound_outlet() {
    set_sound_outlet(&outlet);
}
