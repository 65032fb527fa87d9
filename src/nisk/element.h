// The UI element: a named rectangle of a context with a depth, mouse-over, drag and
// inactive flags and nine times four lists of children hung at the anchors and flips.
// The base ("none") draws nothing and reacts to nothing; kinds derive from it and each is
// one line of the factory's kind table. Held only through ref<element>; the
// context is reached through a plain pointer that deletion (or the context's end) nulls.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "lua.hpp"
#include "nisk/anchors.h"
#include "util/ref.h"
#include "util/vecco.h"

namespace nisk {

class context;
class event;

class element {
  public:
    element() = default;
    virtual ~element() = default;
    element(const element&) = delete;
    element& operator=(const element&) = delete;

    // Reads the kind's keys from the description table on top of the stack.
    virtual void lua_init(lua_State* L);
    // Drops deleted children and sends the element a mouse-entered event when the mouse
    // has just come over it.
    virtual void update(double dt);
    // True consumes the event.
    virtual bool notice(const event& e);
    virtual void render();
    virtual void control(const std::map<std::string, std::string>& m);

    // Binds the element to the context (an empty name takes the context's next automatic
    // one) and stores its Lua table in the context's table.
    void init(nisk::context* c, const std::string& element_name, const vecco<double, 3>& sz);
    // Calls the function stored under the name in the element's Lua table through the
    // script call protocol; nothing when none is stored. The Lua stack is left as found.
    void callback(const std::string& callback_name);
    void callback(const std::string& callback_name, const std::string& argument);
    // Pushes the context's table and the element's table (two values, the element's on
    // top); a value that is not a table is pushed as it is, so callers check the top.
    void push_element_table();
    void pop_element_table();
    void push_properties_table(lua_State* state);
    vecco<double, 3> get_context_mousepos() const;
    // Strictly inside the rectangle, depth ignored.
    bool capture_mouseover(const vecco<double, 3>& p);
    void reposition_children();
    void set_inactive(bool flag);
    void clean_children();
    // True when e is this element or lies anywhere in its child lists.
    bool contains(const element* e) const;

    lua_State* L = nullptr;
    std::string name;
    vecco<double, 3> size;
    vecco<double, 3> pos;
    vecco<double, 3> offset;
    double z_offset = 0;
    bool mouseover = false;
    bool draggable = false;
    bool inactive = false;
    nisk::context* context = nullptr;
    bool deleted = false;
    std::vector<ref<element>> children[anchor_count][flip_count];
    bool was_mouseover = false;

  private:
    void call_script(const std::string& callback_name, const std::string* argument);
};

// Builds the element that the table on top of the stack describes by its "type" word,
// then reads "z_offset" and "draggable"; an empty handle after a report line on failure.
// The stack is unchanged on return. The element is not yet queued into the context.
ref<element> generate_element(nisk::context* c, const std::string& name,
                              const vecco<double, 3>& size, lua_State* L);
// The "type" words of the elements, "none" first.
std::vector<std::string> element_type_words();

}  // namespace nisk
