/*
 * Named voice groups in a registry; each group advances its own clock by the update time steps,
 * allows a start only once spacing seconds separate clock and last add, and lists each added voice
 * with its generation. An overfull group stops and drops one entry per update.
 */
#include "audio/soundable_group.h"

#include <cmath>

#include "util/log.h"

soundable_group_map* soundable_groups = nullptr;

void soundable_group::init(int new_limit, double new_spacing) {
    limit = new_limit;
    spacing = new_spacing;
    last_start = 0;
    clock = 0;
}

bool soundable_group::can_add() const {
    // With the init values spacing 0.05, last_start 0 and clock 0, 0 >= 0.05 fails, so nothing
    // starts until the clock reaches 0.05.
    return std::fabs(clock - last_start) >= spacing;
}

void soundable_group::add(const ref<ridaz_voice>& voice) {
    if (!voice) return;
    entries.push_back({clock, voice, voice->get_generation()});
    last_start = clock;
}

void soundable_group::update(double dt) {
    // A broken frame time would stop the clock for good and with it every later start.
    if (std::isfinite(dt)) clock += dt;
    if (static_cast<int>(entries.size()) <= limit) return;
    auto oldest = entries.end();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // An entry added since the clock last advanced has start_time equal to clock and is passed
        // over; if all are, the group stays overfull this update.
        if (it->start_time < clock &&
            (oldest == entries.end() || it->start_time < oldest->start_time))
            oldest = it;
    }
    if (oldest == entries.end()) return;
    oldest->voice->stop(oldest->owner);
    entries.erase(oldest);
}

void init_soundable_groups() {
    if (!soundable_groups) soundable_groups = new soundable_group_map;
    ref<soundable_group> sway = mkref(new soundable_group);
    sway->init(5, 0.05);
    (*soundable_groups)["sway"] = sway;
}

ref<soundable_group> get_soundable_group(const std::string& name) {
    if (!soundable_groups) {
        log_report('*', "get soundable group fatal: groups not initialized");
        return {};
    }
    auto found = soundable_groups->find(name);
    return found == soundable_groups->end() ? ref<soundable_group>() : found->second;
}

void update_soundable_groups(double dt) {
    if (!soundable_groups) return;
    for (auto& [name, group] : *soundable_groups) group->update(dt);
}
