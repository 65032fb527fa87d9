// Lua bindings of the game functions for places, triggers and requirements.
#include "script/api.h"

namespace game {

const luaL_Reg api_places_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
