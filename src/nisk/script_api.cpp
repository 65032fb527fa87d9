/*
 * Implements the Lua functions of "ui" and of each context and element table. Each entry point
 * reads its arguments by position with readers that never raise, turning wrong types into the
 * empty name or 0. It then calls a shared helper that looks the context up by name, logs when the
 * context is missing and forwards the call to it. Context and element tables carry their names as
 * closure upvalues, so the names are looked up again on every call.
 */
#include "nisk/script_api.h"

#include <algorithm>

#include <cmath>
#include <map>
#include <string>

#include "nisk/color.h"
#include "nisk/context.h"
#include "nisk/font.h"
#include "nisk/lua_tables.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "util/to_int.h"

namespace nisk {

namespace {

// A string, or a number as Lua writes it; anything else is the empty name. The argument
// is converted on a copy so the caller's value stays a number.
std::string read_plain_name(lua_State* L, int index) {
    // Booleans, nil and tables give the empty name.
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return "";
    // lua_tolstring turns a number into a string in the slot it reads, so it reads a pushed copy
    // instead.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string name(text, length);
    lua_pop(L, 1);
    return name;
}

// A plain name, or a table's field "name" read as one (read raw: no script code runs).
std::string read_element_reference(lua_State* L, int index) {
    if (!lua_istable(L, index)) return read_plain_name(L, index);
    // A table without a "name" field gives the empty name.
    push_raw_field(L, index, "name");
    std::string name = read_plain_name(L, -1);
    lua_pop(L, 1);
    return name;
}

double read_number(lua_State* L, int index) {
    // nil and other non-numbers read as 0. Strings that Lua can convert still count as numbers.
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : 0.0;
}

// Anchors and flips are cut toward zero; the context refuses values out of range.
int read_int(lua_State* L, int index) {
    // The value is cut before clamping, so 2.9 gives 2 and -2.9 gives -2.
    return to_int_clamped(std::trunc(read_number(L, index)));
}

std::string upvalue_name(lua_State* L, int n) {
    return read_plain_name(L, lua_upvalueindex(n));
}

context* find_context(const std::string& name, const char* who) {
    context* c = get_context(name);
    // who starts the logged message so the failing function can be told apart.
    if (!c) log_report('*', who, " fatal: context ``", name, "'' not found");
    return c;
}

// The add shared by ui.add_element and a context's add_element; the description table is
// the top of the stack.
int add_element(lua_State* L, const std::string& context_name, const std::string& name, double w,
                double h) {
    context* c = find_context(context_name, "script new element");
    if (!c) return 0;
    ref<element> e = generate_element(c, name, vecco<double, 3>(w, h, 0), L);
    if (!e) {
        log_report('*', "script new element fatal: couldn't generate element");
        return 0;
    }
    c->add_element(e);
    // Returns the field named after the element from the global named after the context. The
    // context table is then removed, leaving one value as the single result.
    push_raw_global(L, c->name);
    push_raw_field(L, -1, e->name);
    lua_remove(L, -2);
    return 1;
}

int del_element(const std::string& context_name, const std::string& name) {
    context* c = find_context(context_name, "script del element");
    if (c) c->del_element(name);
    return 0;
}

int hang(const std::string& context_name, const std::string& name, int anchor, int flip,
         const std::string& target) {
    context* c = find_context(context_name, "script hang element");
    if (c) c->hang(name, anchor, flip, target);
    return 0;
}

int hang_desktop(const std::string& context_name, int anchor, int flip, const std::string& name) {
    context* c = find_context(context_name, "script hang element");
    if (c) c->hang_desktop(anchor, flip, name);
    return 0;
}

// Keys one control may carry, and bytes of its keys and texts: an element reads a handful of
// keys, and each is copied as text.
constexpr std::size_t max_control_keys = 1024;
// 1 << 22 is 4194304 bytes.
constexpr std::size_t max_control_bytes = std::size_t(1) << 22;

// The control table is the top of the stack. A table past a bound is refused as it is read,
// before the rest of its keys are copied.
int control(lua_State* L, const std::string& context_name, const std::string& name) {
    context* c = find_context(context_name, "script control");
    if (!c) return 0;
    std::map<std::string, std::string> m;
    // Each room is the smaller of the fixed bound and what the context still accepts.
    const std::size_t key_room = std::min(max_control_keys, c->control_key_room());
    const std::size_t byte_room = std::min(max_control_bytes, c->control_byte_room());
    // A non-table control passes as an empty map. On a failed read the cause is sorted by which
    // bound was hit. Suppose the fixed key bound is 1024 and the context has room for 10 keys. A
    // map cut off at 11 keys goes to refuse_change, while one past 1024 keys is logged. A byte
    // failure goes to refuse_bytes only when the context's byte room was the smaller bound.
    if (lua_istable(L, -1) && !luahelp_table_getstringmap(L, m, key_room, byte_room)) {
        if (m.size() > max_control_keys)
            log_report('*', "script control fatal: the control table for ``", name,
                       "'' holds more than ", max_control_keys, " keys; dropping it");
        else if (m.size() > key_room)
            c->refuse_change();
        else if (byte_room < max_control_bytes)
            c->refuse_bytes();
        else
            log_report('*', "script control fatal: the control table for ``", name,
                       "'' holds more than ", max_control_bytes, " bytes of text; dropping it");
        return 0;
    }
    c->control(name, m);
    return 0;
}

int get_properties(lua_State* L, const std::string& context_name, const std::string& name) {
    context* c = find_context(context_name, "script get element");
    if (!c) return 0;
    // The empty name asks for the context's own properties table.
    if (name.empty()) {
        c->push_properties_table(L);
        return 1;
    }
    ref<element> e = c->find_element_pending(name);
    if (!e) {
        log_report('*', "script get element fatal: couldn't find element ``", name, "''");
        return 0;
    }
    e->push_properties_table(L);
    return 1;
}

void set_function(lua_State* L, const char* key, lua_CFunction f) {
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, key);
}

// The upvalues lie right below the table; each closure takes copies of them.
void set_closure(lua_State* L, const char* key, lua_CFunction f, int upvalues) {
    // Each copy shifts the stack by one, so the same index walks up the upvalues in order. With
    // upvalues (ctx, elem) under the table, index -3 first gives ctx and then elem.
    for (int k = 0; k < upvalues; ++k) lua_pushvalue(L, -1 - upvalues);
    lua_pushcclosure(L, f, upvalues);
    // pushcclosure pops the copies, so the table is back at -2 and the originals stay below it for
    // the next closure.
    lua_setfield(L, -2, key);
}

}  // namespace

int script_add_element(lua_State* L) {
    return add_element(L, read_plain_name(L, 1), read_plain_name(L, 2), read_number(L, 3),
                       read_number(L, 4));
}

int script_hang(lua_State* L) {
    return hang(read_plain_name(L, 1), read_element_reference(L, 2), read_int(L, 3), read_int(L, 4),
                read_element_reference(L, 5));
}

int script_hang_desktop(lua_State* L) {
    return hang_desktop(read_plain_name(L, 1), read_int(L, 2), read_int(L, 3),
                        read_element_reference(L, 4));
}

int script_get_properties(lua_State* L) {
    return get_properties(L, read_plain_name(L, 1), read_plain_name(L, 2));
}

int script_control(lua_State* L) {
    return control(L, read_plain_name(L, 1), read_plain_name(L, 2));
}

int script_is_mouseover(lua_State* L) {
    const std::string context_name = read_plain_name(L, 1);
    const std::string name = read_plain_name(L, 2);
    context* c = find_context(context_name, "script is mouseover");
    if (!c) return 0;
    ref<element> e = c->find_element(name);
    if (!e) {
        log_report('*', "script is mouseover fatal: couldn't find element ``", name, "''");
        return 0;
    }
    // The element's mouseover flag is returned as a Lua boolean.
    lua_pushboolean(L, e->mouseover);
    return 1;
}

int script_register_font(lua_State* L) {
    const std::string name = read_plain_name(L, 1);
    register_font(name, L);
    return 0;
}

int script_register_color(lua_State* L) {
    // Arguments 2 to 5 are the channels in order. A missing one reads as 0, and each is narrowed
    // to float.
    register_color(read_plain_name(L, 1), vecco<float, 4>(read_number(L, 2), read_number(L, 3),
                                                          read_number(L, 4), read_number(L, 5)));
    return 0;
}

int context_add_element(lua_State* L) {
    // The context's name comes from upvalue 1, so the arguments sit one position lower than in
    // ui.add_element.
    return add_element(L, upvalue_name(L, 1), read_plain_name(L, 1), read_number(L, 2),
                       read_number(L, 3));
}

int context_del_element(lua_State* L) {
    return del_element(upvalue_name(L, 1), read_plain_name(L, 1));
}

int context_hang(lua_State* L) {
    return hang(upvalue_name(L, 1), read_element_reference(L, 1), read_int(L, 2), read_int(L, 3),
                read_element_reference(L, 4));
}

int context_hang_desktop(lua_State* L) {
    return hang_desktop(upvalue_name(L, 1), read_int(L, 1), read_int(L, 2),
                        read_element_reference(L, 3));
}

int context_control(lua_State* L) {
    return control(L, upvalue_name(L, 1), read_element_reference(L, 1));
}

int context_get_properties(lua_State* L) {
    return get_properties(L, upvalue_name(L, 1), read_element_reference(L, 1));
}

int element_hang(lua_State* L) {
    return hang(upvalue_name(L, 1), upvalue_name(L, 2), read_int(L, 1), read_int(L, 2),
                read_element_reference(L, 3));
}

int element_del(lua_State* L) {
    return del_element(upvalue_name(L, 1), upvalue_name(L, 2));
}

int element_get_properties(lua_State* L) {
    return get_properties(L, upvalue_name(L, 1), upvalue_name(L, 2));
}

void push_context_functions(lua_State* L, const char* context_name) {
    lua_pushstring(L, context_name);
    lua_newtable(L);
    set_closure(L, "add_element", context_add_element, 1);
    set_closure(L, "del_element", context_del_element, 1);
    set_closure(L, "hang", context_hang, 1);
    set_closure(L, "hang_desktop", context_hang_desktop, 1);
    set_closure(L, "control", context_control, 1);
    set_closure(L, "get_properties", context_get_properties, 1);
    // Drops the name that all the closures copied, leaving only the new table.
    lua_remove(L, -2);
}

void push_element_functions(lua_State* L, const char* context_name, const char* element_name) {
    lua_pushstring(L, context_name);
    lua_pushstring(L, element_name);
    lua_newtable(L);
    set_closure(L, "hang", element_hang, 2);
    set_closure(L, "del", element_del, 2);
    set_closure(L, "get_properties", element_get_properties, 2);
    // Moves the table below the two names so that popping two leaves just the table.
    lua_insert(L, -3);
    lua_pop(L, 2);
}

void script_register_callbacks(lua_State* L, const char* name) {
    lua_newtable(L);
    set_function(L, "add_element", script_add_element);
    set_function(L, "hang", script_hang);
    set_function(L, "hang_desktop", script_hang_desktop);
    set_function(L, "get_properties", script_get_properties);
    set_function(L, "control", script_control);
    set_function(L, "is_mouseover", script_is_mouseover);
    set_function(L, "register_font", script_register_font);
    set_function(L, "register_color", script_register_color);
    // Each constant is stored as a Lua number under its own name.
    static const std::pair<const char*, int> constants[] = {
        {"a_ul", a_ul}, {"a_u", a_u},   {"a_ur", a_ur}, {"a_l", a_l},   {"a_c", a_c},
        {"a_r", a_r},   {"a_bl", a_bl}, {"a_b", a_b},   {"a_br", a_br}, {"f_none", f_none},
        {"f_x", f_x},   {"f_xy", f_xy}, {"f_y", f_y},
    };
    for (const auto& [key, value] : constants) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
    // The finished table becomes the global named by name.
    pop_into_raw_global(L, name);
}

}  // namespace nisk
