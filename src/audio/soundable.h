// The soundable: how a sprite sounds. A positional sound emitter built from a Lua description
// by its "type" word through one ordered table of kinds in soundable.cpp; the base is silent.
// It holds the sprite's particle (the source), its own generator and the voice of its last
// sound, remembering which borrowing of that voice it started so that it never touches a
// voice the mixer has since handed to another sound. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/ridaz_voice.h"
#include "audio/sstate.h"
#include "lua.hpp"
#include "util/particle.h"
#include "util/ref.h"
#include "util/rngen.h"
#include "util/vecco.h"

class soundable {
  public:
    ref<particle> body;
    vecco<double, 3> position{0.0, 0.0, 0.0};
    ref<ridaz_voice> voice;
    uint32_t voice_owner = 0;  // the voice's generation when this soundable started it
    rngen rng;

    soundable() = default;
    // Releases the particle and the voice; the voice plays on to its end.
    virtual ~soundable() = default;

    // Reads the description table on top of the stack and leaves the stack as it was.
    virtual void lua_init(lua_State* L);
    // Once per frame with the listener and the game time step; starts sounds when due.
    virtual void update(const sstate& listener, double dt);
    virtual void close();
    // No more sound will come from this soundable.
    virtual bool is_finished();

    void set_particle(const ref<particle>& p) { body = p; }
    void set_position(const vecco<double, 3>& p) { position = p; }
    vecco<double, 3> get_effective_position() const;
    // Seeds the generator from the game's random stream.
    void init();

    // Distance fades the volume (1/e at 10 units) and the side moves the pan (the limit at
    // 50 units); a source that is not finite is silent at the centre.
    void attenuate(const sstate& listener, double& volume, double& pan) const;
    // Starts "data/sound/" + name + ".wav" on a free voice; none free: nothing plays.
    void play(const sstate& listener, const std::string& name, double rate, double volume,
              double pan);
    // play through the named voice group, which may refuse the start.
    void group_play(const sstate& listener, const std::string& group, const std::string& name,
                    double rate, double volume, double pan);
    // name itself for count 0, else name + "_" + k with k from 1 to count, drawing one number;
    // a negative count gives name + "_1" and draws all the same.
    std::string choose_set_sample(const std::string& name, int count);
    // value within value x (1 +- swing / 2).
    double swing(double value, double swing_amount);
    // The footstep surface 0.1 below the source; "" for air or where no ground answers.
    std::string get_step_sample(const sstate& listener);
    // True when no sound of this soundable plays on its last voice.
    bool is_voice_done() const;
    void stop_voice();

  private:
    bool ground_reported = false;
};

// Builds the soundable the table on top of the stack describes by its "type" word; an empty
// handle, with a report line, when the value is no table or the word is unknown. The stack
// is unchanged on return.
ref<soundable> generate_soundable(lua_State* L);

// The "type" words of the kind table in the order the factory tests them, "none" first.
std::vector<std::string> soundable_type_words();

// An integer field, truncated toward zero and clamped.
int soundable_int(lua_State* L, const char* key, int default_value);
