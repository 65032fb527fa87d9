// A named region of an area that scripts poll: a box on the ground plane (altitude ignored)
// or one tile at an altitude, with an event type and a flag limiting it to the sprite
// "player". Passive: tested only when asked. Held through ref<trigger>; its area points to
// it through its list, it back to the area with a plain pointer until close. Main thread.
#pragma once

#include <string>

#include "lua.hpp"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class area;
class sprite;

class trigger {
  public:
    TRACER_STRUCT(trigger);

    enum kind { type_none = 0, type_box = 1, type_tile = 2 };

    bool deleted = false;  // skipped by every search and scan
    std::string name;
    std::string event_type;
    bool player_only = false;
    int type = type_none;
    vecco<double, 3> ulc;     // box: corner of smallest x and y
    vecco<double, 3> brc;     // box: corner of largest x and y
    vecco<double, 3> center;  // tile: a position inside it, at the tile's altitude
    area* parent = nullptr;   // null once closed

    trigger() = default;
    virtual ~trigger();

    // Reads the description table on top of L and records an empty table for the trigger
    // under world[area].triggers in the area's Lua state.
    void init(area* owner, const std::string& trigger_name, lua_State* L);
    void close();
    bool identify_pos(const vecco<double, 3>& p) const;
    // Whether the sprite's particle is inside, honouring player_only.
    bool identify(const sprite* s) const;
};

ref<trigger> generate_trigger(area* owner, const std::string& trigger_name, lua_State* L);
