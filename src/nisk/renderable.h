// The UI renderable: the picture of a UI element, drawn in the context's desktop pass at
// its owner's rectangle. The base ("none") draws nothing; kinds derive from it and each is
// one line of the factory's kind table. Held through ref<renderable>;
// the owner is a plain pointer (null for the cells of a grid). Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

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
// The "type" words of the toolkit's renderables, "none" first.
std::vector<std::string> renderable_type_words();
// The same for field key of the table on top of the stack.
ref<renderable> generate_renderable_from_table(element* owner, lua_State* L,
                                               const std::string& key);

}  // namespace nisk
