// The table or function names of the engine-to-script calls in progress, innermost last.
// A popped slot keeps its string, so a push copies into room already there: once a depth has
// held a name as long, a call allocates nothing. Main thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class call_name_stack {
  public:
    void push_back(std::string_view name) {
        if (depth == slots.size()) slots.emplace_back();
        slots[depth++].assign(name.data(), name.size());
    }
    // Popping an empty stack does nothing: a caller that lost its balance cannot underflow it.
    void pop_back() {
        if (depth > 0) --depth;
    }
    bool empty() const { return depth == 0; }
    std::size_t size() const { return depth; }
    const std::string& back() const { return slots[depth - 1]; }
    const std::string& operator[](std::size_t i) const { return slots[i]; }

  private:
    std::vector<std::string> slots;
    std::size_t depth = 0;
};

}  // namespace game
