// The renderable: what a sprite looks like. The base draws nothing; each kind derives from
// it, overrides what its description needs and registers its "type" word with the factory
// from its own source file (RENDERABLE_KIND), so adding a kind never edits the factory.
// Held only through ref<renderable>; built, updated, drawn and destroyed on the main thread.
#pragma once

#include <string>

#include "lua.hpp"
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

using renderable_maker = renderable* (*)();
// Adds a kind to the factory under its "type" word; a word given twice keeps the first kind.
// Returns true so that it can initialise a file-level constant.
bool register_renderable_kind(const char* word, renderable_maker maker);

// Registers class cls under word from the kind's own source file.
#define RENDERABLE_KIND(word, cls)            \
    static const bool cls##_kind_registered = \
        register_renderable_kind(word, []() -> renderable* { return new cls; })
