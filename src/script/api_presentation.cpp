// Lua bindings of the game functions for presentation, time and sound.
#include "script/api.h"

namespace game {

const luaL_Reg api_presentation_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
