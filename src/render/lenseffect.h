// A lens effect: a full-view overlay drawn over the finished scene. This base is itself the
// kind "none", which reads nothing, advances nothing and draws nothing; the play modes own
// their effects through ref<lenseffect> and draw them in ascending z order. Main thread only.
#pragma once

#include "lua.hpp"
#include "util/ref.h"
#include "util/tracer.h"

class lenseffect {
  public:
    TRACER_STRUCT(lenseffect);

    lenseffect() = default;
    virtual ~lenseffect() = default;

    virtual void lua_init(lua_State* /*L*/) {}
    virtual void update(double /*dt*/) {}
    virtual void render() {}
    virtual double z_order() const { return 0; }
};

// Builds a lens effect from the description table on the stack top by its "type" word;
// a bad table or word is reported and gives an empty handle.
ref<lenseffect> generate_lenseffect(lua_State* L);

// Orders effects by ascending z order, the order they are drawn in.
bool lenseffect_ref_comparator(const ref<lenseffect>& a, const ref<lenseffect>& b);
