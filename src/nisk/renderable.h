// The UI renderable: the picture of a UI element, drawn in the context's desktop pass at
// its owner's rectangle. The base ("none") draws nothing; kinds derive from it and join
// the factory from their own files (NISK_RENDERABLE_KIND). Held through ref<renderable>;
// the owner is a plain pointer (null for the cells of a grid). Main thread only.
#pragma once

#include <map>
#include <string>

#include "lua.hpp"
#include "util/ref.h"
#include "util/vecco.h"

namespace nisk {

class element;

class renderable {
  public:
    renderable() = default;
    virtual ~renderable() = default;
    renderable(const renderable&) = delete;
    renderable& operator=(const renderable&) = delete;

    // Reads the kind's keys from the description table on top of the stack.
    virtual void lua_init(lua_State* L);
    virtual void control(const std::map<std::string, std::string>& m);
    virtual void update(double dt);
    virtual void render();
    // Natural width and height in desktop units.
    virtual vecco<double, 3> compute_size();

    void init(element* owner_element) { owner = owner_element; }

    element* owner = nullptr;
};

// Builds the UI renderable that the table on top of the stack describes by its "type" word;
// an empty handle after a report line otherwise. The stack is unchanged on return.
ref<renderable> generate_renderable(element* owner, lua_State* L);
// The same for field key of the table on top of the stack.
ref<renderable> generate_renderable_from_table(element* owner, lua_State* L,
                                               const std::string& key);

using renderable_maker = renderable* (*)();
// Adds a kind under its "type" word; a word given twice keeps the first kind.
bool register_renderable_kind(const char* word, renderable_maker maker);

}  // namespace nisk

// Registers class cls under word from the kind's own source file.
#define NISK_RENDERABLE_KIND(word, cls)                  \
    static const bool cls##_renderable_kind_registered = \
        ::nisk::register_renderable_kind(word, []() -> ::nisk::renderable* { return new cls; })
