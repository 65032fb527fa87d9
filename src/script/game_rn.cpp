/*
 * Lua bindings over the random streams: draw a number, push a stream from an integer argument, pop
 * it.
 */
#include "script/game_rn.h"

#include "script/args.h"

namespace game {

int script_RN(lua_State* L) {
    lua_pushnumber(L, draw_RN());
    return 1;
}

int script_RN_push_stream(lua_State* L) {
    push_RN_stream(int_arg(L, 1));
    return 0;
}

int script_RN_pop_stream(lua_State*) {
    pop_RN_stream();
    return 0;
}

}  // namespace game
