// A UI context: one named screen of UI, a flat list of z-ordered elements over a tree of
// anchored children below a desktop root. Scripts never change the structure directly:
// adds, deletes, hangs and controls are queued as insertions and applied at the start of
// the next update, so the lists never change while update, notice or render walk them.
// Main thread only. Contexts register themselves by name in `contexts` (not owned there).
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "SDL.h"
#include "lua.hpp"
#include "nisk/element.h"
#include "nisk/event.h"
#include "util/ref.h"
#include "util/vecco.h"

namespace nisk {

class context {
  public:
    struct insertion {
        int type = 0;  // 1 add, 2 del, 3 hang, 4 hang_desktop, 5 control
        ref<nisk::element> element;
        std::string name;
        std::string second_name;
        int anchor = a_c;
        int flip = f_none;
        std::map<std::string, std::string> control_map;
    };

    context() = default;
    virtual ~context();
    context(const context&) = delete;
    context& operator=(const context&) = delete;

    // For the engine's own names: an empty or registered name fails an assertion.
    void init(lua_State* state, const std::string& context_name, const vecco<double, 3>& sz);
    // For names that come from scripts or data: refuses an empty or registered name with a
    // report line and returns false, leaving the context unusable.
    bool init_checked(lua_State* state, const std::string& context_name,
                      const vecco<double, 3>& sz);

    void add_element(const ref<nisk::element>& e);
    void del_element(const std::string& element_name);
    void hang(const std::string& element_name, int anchor, int flip, const std::string& target);
    void hang_desktop(int anchor, int flip, const std::string& element_name);
    void control(const std::string& element_name, const std::map<std::string, std::string>& m);
    // How many more keys, and bytes of keys and values, a control may carry before the queue
    // refuses it.
    std::size_t control_key_room() const;
    std::size_t control_byte_room() const;
    // The queue's refusal lines, also for a control whose table was too large to read whole.
    void refuse_change() const;
    void refuse_bytes() const;

    void process_insertions();
    void process_add_element(const ref<nisk::element>& e);
    void process_del_element(const ref<nisk::element>& e);
    void process_hang(const ref<nisk::element>& parent, int anchor, int flip,
                      const ref<nisk::element>& child);
    void process_hang_desktop(int anchor, int flip, const ref<nisk::element>& e);
    void process_control(const ref<nisk::element>& e, const std::map<std::string, std::string>& m);

    ref<nisk::element> find_element(const std::string& element_name) const;
    ref<nisk::element> find_element_pending(const std::string& element_name) const;
    std::string get_auto_id();
    void clean_elements();
    void reposition_elements();
    void render();
    void push_properties_table(lua_State* state) const;

    // Per-frame step: queued callbacks, insertions, sort, clean, layout, mouse, updates.
    void update(double dt);
    // Offers one input event to the elements front to back; true when one consumed it.
    bool notice(const SDL_Event* e);
    bool notice(event& e);
    void refresh_mousepos_for_render();

    lua_State* L = nullptr;
    std::string name;
    vecco<double, 3> size;
    bool drag_pending = false;
    bool drag_flag = false;
    ref<nisk::element> drag_element;
    vecco<double, 3> drag_origin;
    vecco<double, 3> drag_anchor;
    ref<nisk::element> root;
    std::vector<ref<nisk::element>> elements;
    int next_auto_id = 0;
    vecco<double, 3> mousepos;
    std::vector<insertion> insertions;
    std::vector<std::pair<ref<nisk::element>, std::string>> callbacks;

  private:
    // Changes wait for the context's next update, which never comes while its play mode is
    // not current: at most this many wait, a control counting one more for each key, and at
    // most this many bytes of control keys and values.
    static constexpr std::size_t max_waiting_changes = 1 << 16;
    static constexpr std::size_t max_waiting_bytes = std::size_t(1) << 26;
    std::size_t waiting_changes = 0;
    std::size_t waiting_bytes = 0;
    // Queues the change, or refuses it with a line when the queue is full.
    void queue(insertion&& i);
    void apply(const insertion& i);
    void read_mouse();
    void push_context_table(lua_State* state) const;
};

// Registered contexts by name.
extern std::map<std::string, context*> contexts;

// The registered context; null after an error line when there is none.
context* get_context(const std::string& name);

// Orders elements back to front (greater depth first); a NaN depth counts as the front.
bool elements_comparator(const ref<element>& a, const ref<element>& b);

}  // namespace nisk
