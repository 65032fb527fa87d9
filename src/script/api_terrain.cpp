// Lua bindings of the game functions for terrain and block grids.
#include "script/api.h"

namespace game {

const luaL_Reg api_terrain_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
