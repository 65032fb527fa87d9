#include "util/log.h"
#include "world/area.h"

void area::add_simulation(const ref<simulation>& s) {
    // The update and the lookups read every handle of the list.
    if (!s) {
        log_report('*', "area add simulation fatal: no simulation to add to area ``", name, "''");
        return;
    }
    simulations.push_back(s);
}

ref<simulation> area::find_simulation(const std::string& simulation_name) const {
    for (const ref<simulation>& s : simulations)
        if (!s->deleted && s->name == simulation_name) return s;
    return ref<simulation>();
}

void area::update_simulations(double dt) {
    std::size_t index = 0;
    while (index < simulations.size()) {
        if (simulations[index]->deleted) {
            simulations.erase(simulations.begin() + long(index));
            continue;
        }
        // Held for the call: a script reached from the update may change the list.
        const ref<simulation> running = simulations[index];
        running->update(dt);
        ++index;
    }
}
