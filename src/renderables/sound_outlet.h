// What the sound kind needs of the layers above the renderables: a mixer voice to play on and
// the top terrain of the current area. The mixer and the world sit higher in the stack, so
// they lend these through this interface, which the world installs at start-up; without an
// outlet nothing plays and there is no terrain. Main thread only.
#pragma once

#include <cstdint>

#include "terrain/terrain.h"
#include "util/ref.h"
#include "util/sample.h"

// A mixer voice lent to one user. Once the voice has finished and gone to another user it
// is no longer this user's: it then reports itself silent and ignores every start.
class sound_voice {
  public:
    virtual ~sound_voice() = default;
    // True while the voice is still this user's and has not finished.
    virtual bool is_sounding() const = 0;
    // Plays base from its start (restarting it when it still sounds) at rate, volume and pan.
    virtual void start(const ref<sample>& base, double rate, double volume, double pan) = 0;
};

class sound_outlet {
  public:
    virtual ~sound_outlet() = default;
    // A finished voice newly lent; empty when none is free or there is no mixer.
    virtual ref<sound_voice> allocate_voice() = 0;
    // The top terrain of the current area at tile (x, y); empty without a current area or
    // terrain there.
    virtual ref<terrain> find_top_terrain(int x, int y) = 0;
};

// Installs the outlet (null removes it); it must outlive its use.
void set_sound_outlet(sound_outlet* outlet);
// The installed outlet, or null.
sound_outlet* get_sound_outlet();
