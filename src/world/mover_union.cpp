/*
 * Builds, steps, binds and prefetches the children of a union mover. lua_init reads the "movers"
 * array from the description table and asks the mover factory for each entry, keeping only those
 * it builds; apply runs the kept children in list order on one body and step, and init binds each
 * to the union's area.
 */
#include "world/mover_union.h"

#include "util/log.h"
#include "util/luahelp.h"
#include "util/prefetch.h"
#include "world/mover_factory.h"

void mover_union::lua_init(lua_State* L) {
    if (!lua_istable(L, -1)) return;
    lua_getfield(L, -1, "movers");
    if (!lua_isnil(L, -1) && !lua_istable(L, -1))
        log_report('!', "mover union lua init warning: movers is not a table, no movers");
    // A missing or non-table "movers" gives a count of 0, so the union has no children and apply
    // does nothing.
    const int count = lua_istable(L, -1) ? int(lua_objlen(L, -1)) : 0;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        ref<mover> child = generate_mover(owner, L);
        // Pops the entry lua_rawgeti pushed, so the "movers" table is back at -1 for the next
        // index.
        lua_pop(L, 1);
        if (!child) {
            log_report('!', "mover union lua init warning: couldn't initialize mover ", i,
                       ", skipping");
            continue;
        }
        movers.push_back(child);
    }
    // Pops the "movers" value, leaving the description table on top as the caller gave it.
    lua_pop(L, 1);
}

void mover_union::apply(particle* body, double dt) {
    for (std::size_t i = 0; i < movers.size(); ++i) {
        // Held for the call: a child's step may reach a script that changes this union.
        const ref<mover> child = movers[i];
        child->apply(body, dt);
    }
}

void mover_union::init(area* a) {
    mover::init(a);
    for (const ref<mover>& child : movers) child->init(a);
}

void mover_union::prefetch(int round) const {
    if (round == 0) {
        prefetch_bytes(movers.data(), movers.size() * sizeof(ref<mover>));
        return;
    }
    for (const ref<mover>& child : movers) {
        if (round == 1)
            prefetch_object(child.control_block);
        else if (round == 2)
            prefetch_bytes(child.get(), 2 * cache_line_bytes);
        else
            child->prefetch(round - 3);
    }
}
