// Lua bindings of the game functions for game control, save slots, options and tables.
#include "script/api.h"

namespace game {

const luaL_Reg api_control_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
