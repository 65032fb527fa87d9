// One level of descent into a nested description, for as long as it lives: every kind whose
// table holds child descriptions (composite renderables, sound unions and sequences, UI
// element trees, mover unions) opens one before it reads its children, and gives up when
// refused(). All families share one count, so a table that contains itself ends after
// description_max_depth levels with a "*" line, and each level first finds Lua stack room
// for what it pushes, since all levels run inside one C call. Main thread only.
#pragma once

#include "lua.hpp"

constexpr int description_max_depth = 64;

class description_level {
  public:
    // who names the operation in the report line ("renderable union lua init").
    description_level(lua_State* L, const char* who);
    ~description_level();
    description_level(const description_level&) = delete;
    description_level& operator=(const description_level&) = delete;

    bool refused() const { return !counted || !room; }

  private:
    bool counted = false;
    bool room = false;
};
