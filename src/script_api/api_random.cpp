// Lua bindings of the random streams.
#include "script_api/api.h"
#include "script/game_rn.h"

namespace game {

const luaL_Reg api_random_functions[] = {
    {"RN", script_RN},
    {"RN_push_stream", script_RN_push_stream},
    {"RN_pop_stream", script_RN_pop_stream},
    {nullptr, nullptr},
};

}  // namespace game
