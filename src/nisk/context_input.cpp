// The running side of a context: the per-frame update, input offered front to back,
// mouse-over tracking, and dragging with its threshold and snap-back on drop.
#include <algorithm>
#include <cmath>

#include "nisk/context.h"
#include "nisk/mouse_state.h"
#include "render/screen_geometry.h"

namespace nisk {

namespace {

// A drag starts only when the mouse has moved strictly farther than this from the press.
constexpr double drag_threshold = 5.0;

double distance(const vecco<double, 3>& a, const vecco<double, 3>& b) {
    double sum = 0;
    for (int k = 0; k < 3; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return std::sqrt(sum);
}

}  // namespace

void context::read_mouse() {
    int x = 0, y = 0;
    read_mouse_state(x, y);
    mousepos = vecco<double, 3>(x / screen.ui_scale, y / screen.ui_scale, 0);
}

void context::refresh_mousepos_for_render() {
    read_mouse();
}

void context::update(double dt) {
    // Taken out first: a callback that queues another runs it in the next update.
    std::vector<std::pair<ref<nisk::element>, std::string>> due;
    due.swap(callbacks);
    for (const auto& [e, callback_name] : due) e->callback(callback_name);
    process_insertions();
    std::sort(elements.begin(), elements.end(), elements_comparator);
    clean_elements();
    reposition_elements();
    read_mouse();
    // Callbacks run from here only queue, so the list stays as it is during the walk.
    for (std::size_t k = 0; k < elements.size(); ++k) {
        const ref<nisk::element> e = elements[k];
        e->capture_mouseover(mousepos);
        e->update(dt);
    }
}

bool context::notice(const SDL_Event* e) {
    event converted;
    converted.init(e);
    return notice(converted);
}

bool context::notice(event& e) {
    if (e.type == event_motion) {
        const vecco<double, 3> p = e.pos / screen.ui_scale;
        for (std::size_t k = elements.size(); k-- > 0;)
            if (!elements[k]->inactive) elements[k]->capture_mouseover(p);
        mousepos = p;
    }
    if (drag_pending) {
        if (!drag_element || drag_element->deleted) {
            drag_pending = false;
        } else if (e.type == event_motion && distance(drag_origin, mousepos) > drag_threshold) {
            drag_pending = false;
            drag_flag = true;
            callbacks.emplace_back(drag_element, "drag");
        } else if (e.type == event_button_up) {
            drag_pending = false;
        }
    }
    if (drag_flag) {
        if (!drag_element || drag_element->deleted) {
            drag_flag = false;
            return false;
        }
        if (e.type != event_button_up) return false;
        callbacks.emplace_back(drag_element, "drop");
        drag_flag = false;
        drag_element->pos = drag_anchor;
        drag_element->reposition_children();
        return true;
    }
    for (std::size_t k = elements.size(); k-- > 0;) {
        const ref<nisk::element> el = elements[k];
        if (el->inactive) continue;
        if (el->notice(e)) return true;
        if (e.type == event_button_down && el->draggable && el->mouseover) {
            drag_pending = true;
            drag_element = el;
            drag_origin = mousepos;
            drag_anchor = el->pos;
        }
    }
    return false;
}

}  // namespace nisk
