// One level of descent into a nested description, for as long as it lives: every family's
// factory (movers, renderables, soundables, UI elements and UI renderables) opens one with
// the description table on the stack top before it builds the kind, and gives up when
// refused(). All families share one path and one count, so a table already on the path
// (a table that contains itself) is refused at once, no path runs deeper than
// description_max_depth, and one outermost description builds at most
// description_max_tables tables in all, however its tables are shared: building costs no
// more than linear work in that bound. Each level first finds Lua stack room for what it
// pushes, since all levels run inside one C call. Main thread only.
#pragma once

#include "lua.hpp"

constexpr int description_max_depth = 64;
constexpr int description_max_tables = 10000;

class description_level {
  public:
    // who names the operation in the report line ("generate renderable").
    description_level(lua_State* L, const char* who);
    ~description_level();
    description_level(const description_level&) = delete;
    description_level& operator=(const description_level&) = delete;

    bool refused() const { return !counted || !room; }

  private:
    bool counted = false;
    bool room = false;
};
