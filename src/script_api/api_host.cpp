// Lua bindings of the script host: include-once loading and dofile.
#include "script_api/api.h"
#include "script/game_include.h"

namespace game {

const luaL_Reg api_host_functions[] = {
    {"lib", script_lib},
    {"include", script_include},
    {"dofile", script_dofile},
    {nullptr, nullptr},
};

}  // namespace game
