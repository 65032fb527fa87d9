// Lua bindings of the game functions for paths and gateway nodes.
#include <set>
#include <string>
#include <vector>

#include "script_api/api.h"
#include "script_api/api_lookup.h"
#include "script/args.h"
#include "util/log.h"
#include "util/luahelp.h"
#include "world/areapath.h"
#include "world/gateway.h"

namespace game {

namespace {

// A position as the table {x, y, z}, pushed.
void push_position(lua_State* L, const vecco<double, 3>& p) {
    // Leaves the new table on the stack top, so callers store it with lua_rawseti into the table
    // just below.
    lua_newtable(L);
    lua_pushnumber(L, p[0]);
    lua_setfield(L, -2, "x");
    lua_pushnumber(L, p[1]);
    lua_setfield(L, -2, "y");
    lua_pushnumber(L, p[2]);
    lua_setfield(L, -2, "z");
}

// The requirement names: the string elements of the last argument when it is a table.
std::set<std::string> reqs_arg(lua_State* L, int first_possible) {
    // Without a table as the last argument the set is empty, and the path search gets no
    // requirement names.
    return last_table_arg(L, first_possible) ? luahelp_getstrings(L) : std::set<std::string>();
}

// The world's gateway graph; null, after the function's own "*" line, without a world.
const gateway::map* script_gateways(const char* function) {
    const world* w = script_world();
    if (!w) log_report('*', "script ", function, " fatal: no world");
    return w ? &w->gateways : nullptr;
}

// The open leg of world_build_path: its area, its steps list on the stack, and the next key.
class leg_builder {
  public:
    // Expects the result table on the stack top when built and at every append and close; while a
    // leg is open the stack holds the result, the leg and its steps list, in that order.
    explicit leg_builder(lua_State* state) : L(state) {}

    // Edges in the same area run on in one leg; a new area closes the open leg and starts another,
    // so edges in A, A, B give two legs.
    void append(const gateway::edge& e, bool forward) {
        const std::string& edge_area = e.a->parent_area;
        if (!open || edge_area != area_name) {
            close();
            lua_newtable(L);  // the leg
            lua_pushstring(L, edge_area.c_str());
            lua_setfield(L, -2, "area");
            lua_newtable(L);  // its steps
            area_name = edge_area;
            open = true;
            step = 1;
        }
        // Each position table is stored in the steps list just below it under the next key,
        // counting 1, 2, 3 and on.
        const auto put = [&](const vecco<double, 3>& p) {
            push_position(L, p);
            lua_rawseti(L, -2, step++);
        };
        // An edge walked from its b end to its a end gives its steps last to first.
        if (forward)
            for (const vecco<double, 3>& p : e.steps) put(p);
        else
            for (auto p = e.steps.rbegin(); p != e.steps.rend(); ++p) put(*p);
    }
    // Stores the open leg's steps in the leg and the leg in the result below them.
    void close() {
        // With no leg open there is nothing on the stack to store, so a close with no edges leaves
        // the result untouched.
        if (!open) return;
        lua_setfield(L, -2, "steps");
        lua_rawseti(L, -2, leg++);
        open = false;
    }

  private:
    lua_State* L;
    std::string area_name;
    bool open = false;
    // Next key for a leg in the result; step is the next key in the open leg's steps list, reset
    // to 1 for each leg.
    int leg = 1;
    int step = 1;
};

}  // namespace

int script_area_build_path(lua_State* L) {
    const std::string area_name = text_arg(L, 1);
    const ref<area> a = script_find_area(area_name);
    if (!a) {
        log_report('*', "script area restore tabel version fatal: can't find area ``", area_name,
                   "''");
        return 0;
    }
    const vecco<double, 3> start(number_arg(L, 2), number_arg(L, 3), number_arg(L, 4));
    const vecco<double, 3> end(number_arg(L, 5), number_arg(L, 6), number_arg(L, 7));
    // The step count is taken only when argument 8 is a number, so a table there is read as the
    // requirement list instead and steps stays 0.
    const int steps = lua_isnumber(L, 8) ? int_arg(L, 8) : 0;
    // The list of requirement names is the last argument, in place of steps or after it.
    const std::set<std::string> reqs = reqs_arg(L, 2);
    std::vector<vecco<double, 3>> path;
    areapath::build_path(a.get(), start, end, path, steps, reqs);
    // The result lists the found positions under keys 1, 2, 3; an empty path gives an empty table.
    lua_newtable(L);
    for (std::size_t i = 0; i < path.size(); ++i) {
        push_position(L, path[i]);
        lua_rawseti(L, -2, int(i + 1));
    }
    return 1;
}

int script_world_build_path(lua_State* L) {
    const std::string from = text_arg(L, 1);
    const std::string to = text_arg(L, 2);
    // An empty name is only warned about; the lookup below then reports it as a missing node.
    if (from.empty()) log_line('!', "script world build path warning: from node not specified");
    if (to.empty()) log_line('!', "script world build path warning: to node not specified");
    const gateway::map* gateways = script_gateways("world build path");
    if (!gateways) return 0;
    const ref<gateway::node> from_node = gateways->find_node(from);
    if (!from_node) {
        log_report('*', "script world build path fatal: can't find from node ``", from, "''");
        return 0;
    }
    const ref<gateway::node> to_node = gateways->find_node(to);
    if (!to_node) {
        log_report('*', "script world build path fatal: can't find to node ``", to, "''");
        return 0;
    }
    // Read only once both ends are found, so a missing node is reported before the list.
    const std::set<std::string> reqs = reqs_arg(L, 3);
    std::vector<ref<gateway::node>> route;
    gateways->build_path(from_node, to_node, reqs, route);
    if (route.empty()) {
        log_report('*', "script world build path fatal: can't build a path from ``", from,
                   "'' to ``", to, "''");
        return 0;
    }
    lua_newtable(L);
    leg_builder legs(L);
    // Walks each consecutive node pair of the route; a route of one node has no pair and gives an
    // empty result.
    for (std::size_t i = 0; i + 1 < route.size(); ++i) {
        const gateway::edge* e = gateways->find_edge(route[i], route[i + 1]);
        if (!e) {
            log_line('!',
                     "script world build path warning: couldn't find an edge, internal "
                     "pathfinding error");
            continue;
        }
        // Edges with no steps, or whose ends lie in two areas, add no positions and do not close
        // the open leg.
        if (e->steps.empty() || e->a->parent_area != e->b->parent_area) continue;
        // The edge is walked forward when its a end is the route node this step leaves from.
        legs.append(*e, e->a.get() == route[i].get());
    }
    // Stores the last leg, leaving the result table on top to be returned.
    legs.close();
    return 1;
}

int script_world_get_node(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const gateway::map* gateways = script_gateways("world get node");
    if (!gateways) return 0;
    const ref<gateway::node> n = gateways->find_node(name);
    if (!n) {
        log_report('*', "script world build path fatal: can't find from node ``", name, "''");
        return 0;
    }
    lua_pushstring(L, n->parent_area.c_str());
    lua_pushnumber(L, n->p[0]);
    lua_pushnumber(L, n->p[1]);
    lua_pushnumber(L, n->p[2]);
    // Four results: the node's area name, then its x, y and z.
    return 4;
}

int script_get_place_node(lua_State* L) {
    const std::string name = text_arg(L, 1);
    const gateway::map* gateways = script_gateways("get place node");
    if (!gateways) return 0;
    const ref<gateway::node> n = gateways->find_node(name);
    if (!n) {
        log_report('*', "script get place area fatal: can't find place ``", name,
                   "'' in gateway map");
        return 0;
    }
    lua_newtable(L);
    lua_pushlstring(L, n->name.data(), n->name.size());
    lua_setfield(L, -2, "name");
    luahelp_table_setrpos(L, "p", n->p);
    lua_pushstring(L, n->parent_area.c_str());
    lua_setfield(L, -2, "parent_area");
    luahelp_table_setrpos(L, "wp", n->wp);
    return 1;
}

const luaL_Reg api_paths_functions[] = {
    {"area_build_path", script_area_build_path},
    {"world_build_path", script_world_build_path},
    {"world_get_node", script_world_get_node},
    {"get_place_node", script_get_place_node},
    {nullptr, nullptr},
};

}  // namespace game
