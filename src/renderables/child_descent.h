// Guards a composite renderable's descent into its child descriptions: the nesting stays
// bounded (a table that contains itself ends with an error line) and the Lua stack has room
// for what each level pushes, since all levels run inside one C call.
#pragma once

#include "lua.hpp"
#include "util/log.h"
#include "util/luahelp.h"

class child_descent {
  public:
    child_descent(lua_State* L, const char* who) : nesting(who) {
        room = nesting.too_deep() || lua_checkstack(L, 8);
        if (!room) log_report('*', who, " fatal: no Lua stack left for child descriptions");
    }
    bool refused() const { return nesting.too_deep() || !room; }

  private:
    luahelp_nesting nesting;
    bool room = false;
};
