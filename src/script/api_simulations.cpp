// Lua bindings of the game functions for simulations, ground queries and barriers.
#include "script/api.h"

namespace game {

const luaL_Reg api_simulations_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
