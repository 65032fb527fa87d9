// A UI sound: a sample loaded once from a small description table and played, each time,
// on a free voice of the sound-effect mixer at a fixed rate, volume and pan. When no voice
// is free the play is dropped: a UI sound never cuts off a playing voice. Main thread only.
#pragma once

#include "lua.hpp"
#include "util/ref.h"
#include "util/sample.h"

namespace nisk {

class sound {
  public:
    sound() = default;
    virtual ~sound() = default;

    // Reads "sample", "rate", "volume" and "pan" from the table on top of the stack.
    void lua_init(lua_State* L);
    void play();

    ref<::sample> sample;
    double rate = 1.0;
    double volume = 0.1;
    double pan = 0.5;
};

// The sound described by field key of the table on top of the stack; an empty handle when
// that field is not a table. The stack is left as found.
ref<sound> generate_sound_from_table(lua_State* L, const char* key);

}  // namespace nisk
