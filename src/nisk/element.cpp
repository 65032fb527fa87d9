/*
 * Gives UI elements their default behaviour: overridable hooks, a one-time mouse-entered notice,
 * the bridge to their Lua table and callbacks, and the anchored layout of their child tree. Each
 * element's table is a raw field, named after the element, of its context's raw global; init fills
 * it and call_script reads it. Children sit in lists indexed by anchor and flip. Layout,
 * inactivity, cleanup and ancestry checks all recurse through those lists.
 */
#include "nisk/element.h"

#include "nisk/context.h"
#include "nisk/event.h"
#include "nisk/lua_tables.h"
#include "nisk/script_api.h"
#include "script/game_call.h"
#include "util/luahelp.h"

namespace nisk {

void element::lua_init(lua_State*) {}

void element::update(double) {
    clean_children();
    // was_mouseover latches until the pointer leaves, so the entered event goes out once per
    // entry.
    if (mouseover && !was_mouseover) {
        event entered;
        entered.type = event_mouse_entered;
        notice(entered);
        was_mouseover = true;
    } else if (!mouseover) {
        was_mouseover = false;
    }
}

bool element::notice(const event&) {
    return false;
}

void element::render() {}

void element::control(const std::map<std::string, std::string>&) {}

void element::init(nisk::context* c, const std::string& element_name, const vecco<double, 3>& sz) {
    L = c->L;
    context = c;
    name = element_name;
    size = sz;
    // An empty name takes the context's next automatic id, so every element still gets a table
    // field.
    if (name.empty()) name = c->get_auto_id();
    if (!L) return;
    // A context table that a script has overwritten leaves the element without a table.
    push_raw_global(L, c->name);
    if (lua_istable(L, -1)) {
        push_element_functions(L, c->name.c_str(), name.c_str());
        pop_into_raw_field(L, -2, name);
    }
    lua_pop(L, 1);
}

void element::callback(const std::string& callback_name) {
    call_script(callback_name, nullptr);
}

void element::callback(const std::string& callback_name, const std::string& argument) {
    call_script(callback_name, &argument);
}

void element::call_script(const std::string& callback_name, const std::string* argument) {
    if (!L || !context) return;
    // The stack is restored to this height, dropping the pushed tables and any leftovers even when
    // the field is not a function.
    const int top = lua_gettop(L);
    push_element_table();
    push_raw_field(L, -1, callback_name);
    if (lua_isfunction(L, -1)) {
        // The protocol's name stacks let a script error report which callback failed.
        game::call_debug_table_names.push_back(context->name + "." + name);
        game::call_debug_func_names.push_back(callback_name);
        int nargs = 0;
        if (argument) {
            lua_pushlstring(L, argument->data(), argument->size());
            nargs = 1;
        }
        game::call(L, nargs, 0);
        game::call_debug_table_names.pop_back();
        game::call_debug_func_names.pop_back();
    }
    lua_settop(L, top);
}

void element::push_element_table() {
    if (!L) return;
    // Two nils keep the stack shape that pop_element_table removes.
    if (!context) {
        lua_pushnil(L);
        lua_pushnil(L);
        return;
    }
    push_raw_global(L, context->name);
    push_raw_field(L, -1, name);
}

void element::pop_element_table() {
    if (L) lua_pop(L, 2);
}

void element::push_properties_table(lua_State* state) {
    lua_newtable(state);
    luahelp_table_setstring(state, "name", name);
    luahelp_table_setnumber(state, "w", size[0]);
    luahelp_table_setnumber(state, "h", size[1]);
    luahelp_table_setnumber(state, "x", pos[0]);
    luahelp_table_setnumber(state, "y", pos[1]);
    luahelp_table_setboolean(state, "mouseover", mouseover);
    luahelp_table_setboolean(state, "draggable", draggable);
}

vecco<double, 3> element::get_context_mousepos() const {
    return context ? context->mousepos : vecco<double, 3>();
}

bool element::capture_mouseover(const vecco<double, 3>& p) {
    // The bounds are strict, so edges are outside. With pos (10,10) and size (20,20), x of 10 or
    // 30 is outside and 10.5 is inside.
    mouseover =
        p[0] > pos[0] && p[0] < pos[0] + size[0] && p[1] > pos[1] && p[1] < pos[1] + size[1];
    return mouseover;
}

namespace {

// One axis of the layout: the anchor point along the parent, then the child's side of it.
double place_on_axis(double parent_start, double parent_extent, int column, bool flipped,
                     double child_extent) {
    // Columns 0, 1 and 2 are the start, middle and end of the parent. For a parent at 0 with
    // extent 100 and a child of 20: column 0 gives 0, or -20 when flipped outside. Column 1
    // centres the child at 40. Column 2 gives 80, or 100 when flipped.
    double at = parent_start + column * parent_extent * 0.5;
    if (column == 0 && flipped) at -= child_extent;
    if (column == 1) at -= 0.5 * child_extent;
    if (column == 2 && !flipped) at -= child_extent;
    return at;
}

}  // namespace

void element::reposition_children() {
    for (int a = 0; a < anchor_count; ++a) {
        for (int f = 0; f < flip_count; ++f) {
            const bool flip_x = f == f_x || f == f_xy;
            const bool flip_y = f == f_xy || f == f_y;
            for (const ref<element>& c : children[a][f]) {
                // The anchor's column is a % 3 and its row is a / 3; a_br = 8 gives column 2, row
                // 2.
                const double x = place_on_axis(pos[0], size[0], a % 3, flip_x, c->size[0]);
                const double y = place_on_axis(pos[1], size[1], a / 3, flip_y, c->size[1]);
                c->pos = vecco<double, 3>(x + c->offset[0], y + c->offset[1],
                                          pos[2] + c->offset[2] - (c->z_offset + 1));
                c->reposition_children();
            }
        }
    }
}

void element::set_inactive(bool flag) {
    // Inactivity spreads to every descendant, and context::notice skips inactive elements.
    inactive = flag;
    for (auto& row : children)
        for (auto& list : row)
            for (const ref<element>& c : list) c->set_inactive(flag);
}

void element::clean_children() {
    for (auto& row : children)
        for (auto& list : row)
            std::erase_if(list, [](const ref<element>& c) { return c->deleted; });
}

// Searches this element's subtree depth first, counting the element itself.
bool element::contains(const element* e) const {
    if (e == this) return true;
    for (const auto& row : children)
        for (const auto& list : row)
            for (const ref<element>& c : list)
                if (c->contains(e)) return true;
    return false;
}

}  // namespace nisk
