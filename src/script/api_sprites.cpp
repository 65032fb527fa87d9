// Lua bindings of the game functions for sprites.
#include "script/api.h"

namespace game {

const luaL_Reg api_sprites_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
