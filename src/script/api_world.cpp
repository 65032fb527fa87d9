// Lua bindings of the game functions for world and areas.
#include "script/api.h"

namespace game {

const luaL_Reg api_world_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
