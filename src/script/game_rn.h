// The game functions over the random streams (util/random_streams.h): RN draws from the
// current stream, RN_push_stream and RN_pop_stream set it aside and bring it back.
#pragma once

#include "lua.hpp"
#include "util/random_streams.h"

namespace game {

int script_RN(lua_State* L);
int script_RN_push_stream(lua_State* L);
int script_RN_pop_stream(lua_State* L);

}  // namespace game
