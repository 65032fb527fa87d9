// The "union" UI renderable: several UI renderables drawn over the same owner rectangle,
// in list order; updates and controls reach each part in the same order.
#pragma once

#include <vector>

#include "nisk/renderable.h"

namespace nisk {

class renderable_union : public renderable {
  public:
    void lua_init(lua_State* L) override;
    void control(const std::map<std::string, std::string>& m) override;
    void update(double dt) override;
    void render() override;
    vecco<double, 3> compute_size() override;

    std::vector<ref<renderable>> renderables;  // never an empty handle
};

// Builds each entry of the list in field "renderables" of the table on top of the stack
// and hands it, with its index from 1, to take. A field that is no table counts as an
// empty list. The stack is left as found.
template <class Take>
void for_each_described_renderable(lua_State* L, element* owner, Take take) {
    lua_getfield(L, -1, "renderables");
    if (lua_istable(L, -1)) {
        const int n = static_cast<int>(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            take(i, generate_renderable(owner, L));
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

}  // namespace nisk
