// Lua bindings of the game functions for paths and gateway nodes.
#include "script/api.h"

namespace game {

const luaL_Reg api_paths_functions[] = {
    {nullptr, nullptr},
};

}  // namespace game
