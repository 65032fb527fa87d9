// The area's triggers: one list in the order added, deleted ones flagged and kept until the
// area closes, and the scans that tell which triggers hold a sprite.
#include "util/log.h"
#include "world/area.h"

void area::add_trigger(const ref<trigger>& t) {
    triggers.push_back(t);
}

void area::del_trigger(const ref<trigger>& t) {
    if (t) t->deleted = true;
}

ref<trigger> area::find_trigger(const std::string& trigger_name) const {
    for (const ref<trigger>& t : triggers)
        if (!t->deleted && t->name == trigger_name) return t;
    return ref<trigger>();
}

void area::scan_triggers(const ref<sprite>& s, std::vector<std::string>& names) const {
    for (const ref<trigger>& t : triggers)
        if (!t->deleted && t->identify(s.get())) names.push_back(t->name);
}

void area::scan_event_triggers(const ref<sprite>& s, std::set<std::string>& event_types) const {
    for (const ref<trigger>& t : triggers)
        if (!t->deleted && t->identify(s.get())) event_types.insert(t->event_type);
}

void area::close_triggers() {
    for (const ref<trigger>& t : triggers) t->close();
    triggers.clear();
}
