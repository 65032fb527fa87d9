/*
 * Registers contexts by name, queues their structural changes and applies them later, and finds,
 * cleans, lays out and draws their elements. The script-facing calls only build an insertion and
 * hand it to queue, which caps how many changes and control bytes may wait. process_insertions
 * then applies the batch in queue order through apply, which resolves names to live elements
 * first. A delete only marks elements; clean_elements later drops the marked ones from the flat
 * list and the root's child lists. init publishes the context's Lua functions as a raw global
 * under its name, and the destructor clears that global and the registry entry.
 */
#include "nisk/context.h"

#include <GL/glew.h>

#include <cassert>
#include <cmath>

#include "nisk/lua_tables.h"
#include "nisk/script_api.h"
#include "util/log.h"
#include "util/luahelp.h"

namespace nisk {

std::map<std::string, context*> contexts;

context* get_context(const std::string& name) {
    const auto found = contexts.find(name);
    if (found == contexts.end()) {
        log_report('*', "get context fatal: couldn't find context ", name);
        return nullptr;
    }
    return found->second;
}

// Greater depth sorts first, so depths 3, NaN, 1 order as 3, 1, NaN. The NaN element is then drawn
// last and offered input first.
bool elements_comparator(const ref<element>& a, const ref<element>& b) {
    // NaN breaks the strict weak order std::sort relies on; such a depth sorts to the front.
    const double za = std::isnan(a->pos[2]) ? -INFINITY : a->pos[2];
    const double zb = std::isnan(b->pos[2]) ? -INFINITY : b->pos[2];
    return za > zb;
}

// init_checked tests the same two rules and reports instead of asserting before it calls here.
void context::init(lua_State* state, const std::string& context_name, const vecco<double, 3>& sz) {
    assert(context_name.length() && "Name.length ()");
    assert(contexts.find(context_name) == contexts.end() &&
           "contexts.find (Name) == contexts.end ()");
    L = state;
    name = context_name;
    size = sz;
    // The root is the desktop that hang_desktop hangs onto, and render takes its projection size
    // from the root.
    root = mkref(new nisk::element);
    root->L = L;
    root->name = name;
    root->size = size;
    root->context = this;
    // Without a Lua state the context still works, but scripts have no global to reach it through.
    if (L) {
        push_context_functions(L, name.c_str());
        pop_into_raw_global(L, name);
    }
    contexts[name] = this;
}

bool context::init_checked(lua_State* state, const std::string& context_name,
                           const vecco<double, 3>& sz) {
    if (context_name.empty()) {
        log_report('*', "context init fatal: empty context name");
        return false;
    }
    if (contexts.count(context_name)) {
        log_report('*', "context init fatal: context name ``", context_name, "'' is already used");
        return false;
    }
    init(state, context_name, sz);
    return true;
}

context::~context() {
    // A context refused by init_checked never got a name, so it leaves every global alone.
    if (L && !name.empty()) {
        lua_pushnil(L);
        pop_into_raw_global(L, name);
    }
    const auto registered = contexts.find(name);
    // Erases only an entry that points at this object, so a different context registered under the
    // name stays.
    if (registered != contexts.end() && registered->second == this) contexts.erase(registered);
    // Elements that outlive the context through some other handle must not reach it.
    for (const ref<nisk::element>& e : elements) e->context = nullptr;
    if (root) root->context = nullptr;
    callbacks.clear();
    insertions.clear();
    elements.clear();
    root.clear();
    drag_element.clear();
}

void context::add_element(const ref<nisk::element>& e) {
    // The element must already carry this context, as element::init sets it, and the check runs
    // when the change is queued, not when it is applied.
    if (!e) {
        log_report('*', "context add element fatal: tried to add null element");
        return;
    }
    if (e->context != this) {
        log_report('*', "context add element fatal: adding ", e->name, ": parent context mismatch");
        return;
    }
    insertion i;
    i.type = 1;
    i.element = e;
    queue(std::move(i));
}

// The script-side table is removed at once, while the element itself stays until the next update
// applies the deletion.
void context::del_element(const std::string& element_name) {
    insertion i;
    i.type = 2;
    i.name = element_name;
    queue(std::move(i));
    if (!L) return;
    push_raw_global(L, name);
    lua_pushnil(L);
    pop_into_raw_field(L, -2, element_name);
    lua_pop(L, 1);
}

// The target becomes `name` and the hung element `second_name`, which apply passes to process_hang
// as parent and child.
void context::hang(const std::string& element_name, int anchor, int flip,
                   const std::string& target) {
    insertion i;
    i.type = 3;
    i.name = target;
    i.second_name = element_name;
    i.anchor = anchor;
    i.flip = flip;
    queue(std::move(i));
}

void context::hang_desktop(int anchor, int flip, const std::string& element_name) {
    insertion i;
    i.type = 4;
    i.name = element_name;
    i.anchor = anchor;
    i.flip = flip;
    queue(std::move(i));
}

void context::control(const std::string& element_name,
                      const std::map<std::string, std::string>& m) {
    insertion i;
    i.type = 5;
    i.name = element_name;
    i.control_map = m;
    queue(std::move(i));
}

// One change is kept for the control itself. With 65,530 changes waiting, room is 65,536 - 65,530
// - 1 = 5 keys, and a full queue gives 0 instead of wrapping.
std::size_t context::control_key_room() const {
    return waiting_changes < max_waiting_changes ? max_waiting_changes - waiting_changes - 1 : 0;
}

std::size_t context::control_byte_room() const {
    // queue never lets waiting_bytes pass the limit, so this subtraction cannot wrap.
    return max_waiting_bytes - waiting_bytes;
}

void context::refuse_change() const {
    log_report('*', "context queue fatal: ", max_waiting_changes, " changes already wait in ``",
               name, "'', dropping this one");
}

void context::refuse_bytes() const {
    log_report('*', "context queue fatal: changes of ", max_waiting_bytes,
               " bytes would wait in ``", name, "'', dropping this one");
}

void context::queue(insertion&& i) {
    // A control counts one plus one per key. Every other type carries an empty map and counts one.
    const std::size_t changes = 1 + i.control_map.size();
    // Both limits are checked before either counter moves, so a refused change leaves no trace in
    // the counts.
    if (waiting_changes + changes > max_waiting_changes) {
        refuse_change();
        return;
    }
    const std::size_t bytes = luahelp_string_map_bytes(i.control_map);
    if (bytes > control_byte_room()) {
        refuse_bytes();
        return;
    }
    waiting_changes += changes;
    waiting_bytes += bytes;
    insertions.push_back(std::move(i));
}

void context::process_insertions() {
    // Taken out first: anything queued while these apply waits for the next update.
    std::vector<insertion> pending;
    pending.swap(insertions);
    // The counters describe only what waits in insertions, which is empty now.
    waiting_changes = 0;
    waiting_bytes = 0;
    for (const insertion& i : pending) apply(i);
}

void context::apply(const insertion& i) {
    ref<nisk::element> first;
    ref<nisk::element> second;
    // Names resolve only to live elements. A missing element drops the change, and for a delete or
    // a control this happens without a line, for example when the same name was deleted earlier in
    // the batch.
    if (!i.name.empty()) {
        first = find_element(i.name);
        if (!first) {
            if (i.type != 2 && i.type != 5)
                log_report('!', "context process insertions fatal: unknown element ``", i.name,
                           "'', insertion ", i.type);
            return;
        }
    }
    if (!i.second_name.empty()) {
        second = find_element(i.second_name);
        if (!second) {
            log_report('!', "context process insertions fatal: unknown parent element ``",
                       i.second_name, "''");
            return;
        }
    }
    // Adds carry no names, so they skip both lookups and reach case 1 directly.
    switch (i.type) {
        case 1:
            process_add_element(i.element);
            break;
        case 2:
            process_del_element(first);
            break;
        case 3:
            process_hang(first, i.anchor, i.flip, second);
            break;
        case 4:
            process_hang_desktop(i.anchor, i.flip, first);
            break;
        case 5:
            // An empty element name skips the lookup and leaves first null, hence the check.
            if (first) process_control(first, i.control_map);
            break;
        default:
            log_report('!', "context process insertions warning: unknown insertion type ", i.type);
            break;
    }
}

void context::process_add_element(const ref<nisk::element>& e) {
    if (!e) {
        log_report('*', "process add element fatal: trying to add the null element");
        return;
    }
    e->deleted = false;
    // Mouse-over is taken now so the element starts from the current pointer.
    e->capture_mouseover(mousepos);
    // Appended at the end; the sort in the next update moves it to its depth.
    elements.push_back(e);
}

void context::process_del_element(const ref<nisk::element>& e) {
    if (!e) {
        log_report('*', "process del element fatal: trying to delete the null element");
        return;
    }
    // An element reached twice, or deleted again, is handled once.
    if (e->deleted) return;
    if (e->context != this) {
        log_report('*', "context del element fatal: deleting ", e->name,
                   ": parent context mismatch");
        return;
    }
    e->deleted = true;
    // Deletion follows every child list, so an element's whole subtree goes with it.
    for (auto& row : e->children)
        for (auto& list : row)
            for (const ref<nisk::element>& c : list) process_del_element(c);
    // Without a context the element's script callbacks stop, because call_script returns early,
    // and later deletes or hangs of it fail the mismatch checks.
    e->context = nullptr;
}

void context::process_hang(const ref<nisk::element>& parent, int anchor, int flip,
                           const ref<nisk::element>& child) {
    if (!child) {
        log_report('*', "process hang fatal: trying to hang the null element");
        return;
    }
    if (!parent) {
        log_report('*', "process hang fatal: trying to hang something on the null element");
        return;
    }
    if (parent->context != this) {
        log_report('*', "context hang fatal: ", child->name, " onto ", parent->name,
                   ": parent context mismatch");
        return;
    }
    if (child->context != this) {
        log_report('*', "context hang fatal: ", child->name, " onto ", parent->name,
                   ": child context mismatch");
        return;
    }
    // The values come straight from scripts and index the children array, so anything out of range
    // is dropped.
    if (!valid_anchor(anchor) || !valid_flip(flip)) {
        log_report('!', "context hang warning: ", child->name, " onto ", parent->name, ": anchor ",
                   anchor, " or flip ", flip, " out of range, dropped");
        return;
    }
    // The layout and set_inactive descend the child lists: they must stay a tree.
    if (child->contains(parent.get())) {
        log_report('!', "context hang warning: ", child->name, " onto ", parent->name,
                   ": would make the element its own ancestor, dropped");
        return;
    }
    parent->children[anchor][flip].push_back(child);
    // The parent's subtree is laid out at once rather than waiting for the next update.
    parent->reposition_children();
}

void context::process_hang_desktop(int anchor, int flip, const ref<nisk::element>& e) {
    // The root is the parent for desktop hangs; init gave it this context, so the parent check
    // passes.
    process_hang(root, anchor, flip, e);
}

void context::process_control(const ref<nisk::element>& e,
                              const std::map<std::string, std::string>& m) {
    e->control(m);
}

ref<nisk::element> context::find_element(const std::string& element_name) const {
    // Deleted elements are skipped, and with duplicate names the first in the current list order
    // wins.
    for (const ref<nisk::element>& e : elements)
        if (!e->deleted && e->name == element_name) return e;
    return ref<nisk::element>();
}

// Replays the queued adds and deletes in order over the current answer, so the last queued change
// for the name decides. For example, a queued add followed by a queued delete yields an empty ref.
ref<nisk::element> context::find_element_pending(const std::string& element_name) const {
    ref<nisk::element> result = find_element(element_name);
    for (const insertion& i : insertions) {
        if (i.type == 1 && i.element && i.element->name == element_name) result = i.element;
        if (i.type == 2 && i.name == element_name) result.clear();
    }
    return result;
}

std::string context::get_auto_id() {
    // Counts up per context, giving AUTO0, AUTO1 and so on.
    return "AUTO" + std::to_string(next_auto_id++);
}

void context::clean_elements() {
    // Only the flat list and the root's child lists are cleaned here; every other element cleans
    // its own lists in element::update.
    std::erase_if(elements, [](const ref<nisk::element>& e) { return e->deleted; });
    if (root) root->clean_children();
}

void context::reposition_elements() {
    if (root) root->reposition_children();
    // The dragged element keeps its offset from the pointer and overrides the layout just done.
    // With anchor (100,50), press at (110,60) and the mouse at (130,90), it moves to (120,80).
    if (drag_flag && drag_element) {
        drag_element->pos = drag_anchor + mousepos - drag_origin;
        drag_element->reposition_children();
    }
}

void context::render() {
    // The mouse is read again so anything drawn at the pointer matches this frame.
    refresh_mousepos_for_render();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top edge 0 and bottom edge the height put the origin at the top left with y growing
    // downward, in UI units.
    glOrtho(0, root ? root->size[0] : size[0], root ? root->size[1] : size[1], 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    // With the depth test off, list order alone decides overlap, and update sorted the list back
    // to front.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const ref<nisk::element> e = elements[k];
        if (!e->deleted) e->render();
    }
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void context::push_properties_table(lua_State* state) const {
    lua_newtable(state);
    luahelp_table_setstring(state, "name", name);
    luahelp_table_setnumber(state, "w", size[0]);
    luahelp_table_setnumber(state, "h", size[1]);
    luahelp_table_setboolean(state, "drag_flag", drag_flag);
    // The drag fields appear only while a drag is active; drag_offset is how far the element has
    // moved from where it started.
    if (drag_flag && drag_element) {
        luahelp_table_setstring(state, "drag_element", drag_element->name);
        luahelp_table_setrpos(state, "drag_origin", drag_origin);
        luahelp_table_setrpos(state, "drag_anchor", drag_anchor);
        luahelp_table_setrpos(state, "drag_offset", drag_element->pos - drag_anchor);
    }
    luahelp_table_setrpos(state, "mousepos", mousepos);
}

}  // namespace nisk
