// The index of met nodes for a search over nodes numbered 0 to n - 1: one entry per number,
// stamped with the search that wrote it, so that a new search forgets every node by counting
// one up instead of clearing the array, and a lookup is an array read. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "world/astar.h"

namespace astar {

class slot_index {
  public:
    // Forgets every node; numbers from 0 to slots - 1 may be met.
    void reset(std::size_t slots) {
        if (++search == 0 || met.size() != slots) {
            met.assign(slots, entry{node_state{0, false}, 0});
            search = 1;
        }
    }

    node_state& state(std::size_t s, bool& fresh) {
        entry& e = met[s];
        fresh = e.search != search;
        if (fresh) e = entry{node_state{0, false}, search};
        return e.state;
    }

  private:
    struct entry {
        node_state state;
        std::uint32_t search;
    };
    std::vector<entry> met;
    std::uint32_t search = 0;
};

}  // namespace astar
