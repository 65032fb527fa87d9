// The screen-transition base: the kind "none", which draws nothing and reports itself
// finished and paused at once. The world holds at most one transition through ref<trans>,
// updates it until it reports finished, holds it five more updates and draws it in pass 5.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lua.hpp"
#include "util/ref.h"

class rstate;

class trans {
  public:
    trans() = default;
    virtual ~trans() = default;

    virtual void lua_init(lua_State*) {}
    virtual void update(double) {}
    // Draws in view pixels; the view size is the render state's viewport.
    virtual void render(rstate&) {}
    virtual bool is_finished() { return true; }
    virtual bool is_paused() { return true; }

    // Whether the world holding the transition has an area of that name; the world sets it
    // when it takes the transition (areas live in a layer above). Empty: no area exists.
    std::function<bool(const std::string&)> area_exists;
};

// Builds a transition from the description table on the stack top by its "type" word;
// a bad table or word is reported and gives an empty handle.
ref<trans> generate_trans(lua_State* L);
// The "type" words of the transitions, "none" first.
std::vector<std::string> trans_type_words();
