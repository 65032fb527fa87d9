// The renderable: what a sprite looks like. The base draws nothing; each kind derives from
// it and overrides what its description needs, and the factory builds it from the "type"
// word of its description through one ordered table of kinds in renderable.cpp.
// Held only through ref<renderable>; built, updated, drawn and destroyed on the main thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "lua.hpp"
#include "util/kind_table.h"
#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class particle;
class rstate;

class renderable {
  public:
    TRACER_STRUCT(renderable);

    renderable() = default;
    virtual ~renderable() = default;

    // Reads the description table on top of the stack and leaves the stack as it was.
    virtual void lua_init(lua_State* L);
    virtual void update(particle* body, double dt);
    // body is null when the UI's sprite view draws the renderable.
    virtual void render(particle* body, rstate& rs);
    // The extent in the renderable's own frame; callers pass both corners zeroed.
    virtual void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max);

    // The larger distance of the two bounding-box corners from the origin.
    double compute_bounding_radius();
};

// Builds the renderable that the table on top of the stack describes by its "type" word;
// an empty handle, with a report line, when the value is no table or the word is unknown.
// The stack is unchanged on return.
ref<renderable> generate_renderable(lua_State* L);
// The same for the field key of the table on top of the stack; a field that is no table
// gives an empty handle, reported unless optional is set.
ref<renderable> generate_renderable_from_table(lua_State* L, const std::string& key,
                                               bool optional = false);

// The "type" words of the kind table in the order the factory tests them, "none" first.
std::vector<std::string> renderable_type_words();

// Kinds that only tests build through the factory (probes that record what composite
// parents hand them), looked up after the table; null removes them. The table must outlive
// its use.
void set_test_renderable_kinds(const kind_entry<renderable>* kinds, std::size_t count);
