/*
 * Keeps one outlet pointer; set replaces it without deleting the old one, and get returns it.
 */
#include "renderables/sound_outlet.h"

namespace {

sound_outlet* installed_outlet = nullptr;

}  // namespace

void set_sound_outlet(sound_outlet* outlet) {
    installed_outlet = outlet;
}

sound_outlet* get_sound_outlet() {
    return installed_outlet;
}
