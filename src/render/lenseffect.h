// A lens effect: a full-view overlay drawn over the finished scene. This base is itself the
// kind "none", which reads nothing, advances nothing and draws nothing; the play modes own
// their effects through ref<lenseffect> and draw them in ascending z order. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "lua.hpp"
#include "util/ref.h"
#include "util/tracer.h"

// What an effect knows of the frame it draws over, handed down by the play mode that owns
// the view: its size in pixels and whether the costly screen copies are allowed (the
// shadows switch, which stands for the quality setting).
struct lens_view {
    int w = 0;
    int h = 0;
    bool shadows = true;
};

class lenseffect {
  public:
    TRACER_STRUCT(lenseffect);

    lenseffect() = default;
    virtual ~lenseffect() = default;

    virtual void lua_init(lua_State* /*L*/) {}
    virtual void update(double /*dt*/) {}
    // Draws in view pixels; a view of size zero draws nothing.
    virtual void render(const lens_view& /*view*/) {}
    virtual double z_order() const { return 0; }
};

// Builds a lens effect from the description table on the stack top by its "type" word;
// a bad table or word is reported and gives an empty handle.
ref<lenseffect> generate_lenseffect(lua_State* L);
// The "type" words of the lens effects, "none" first.
std::vector<std::string> lenseffect_type_words();

// Orders effects by ascending z order, the order they are drawn in.
bool lenseffect_ref_comparator(const ref<lenseffect>& a, const ref<lenseffect>& b);

// The common set-up of every effect's drawing: pixel projection of the view, lighting off.
void lenseffect_begin_view(const lens_view& view);
// The common restore: lighting on, blending off with the resting blend function, depth test
// and depth writes on, the projection popped.
void lenseffect_end_view();
// The full-view quad at z -0.5, from inside a glBegin(GL_QUADS).
void lenseffect_view_quad(const lens_view& view);
