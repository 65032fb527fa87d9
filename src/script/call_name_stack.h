// The table or function names of the engine-to-script calls in progress, innermost last.
// A name whose string stays put for the whole call (the call protocol's kept names) is held by
// address; any other is copied into its depth's own string, which keeps its room when popped,
// so once a depth has held a name as long, a push allocates nothing. Main thread only.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class call_name_stack {
  public:
    // Copies name: the caller may change or free its text once this returns.
    void push_back(std::string_view name) {
        if (depth == names.size()) grow();
        std::string& copy = copies[depth];
        copy.assign(name.data(), name.size());
        names[depth++] = &copy;
    }
    // Refers to name without copying: it must stay where it is, unchanged, until this entry is
    // popped.
    void push_back_kept(const std::string& name) {
        if (depth == names.size()) grow();
        names[depth++] = &name;
    }
    // Popping an empty stack does nothing: a caller that lost its balance cannot underflow it.
    void pop_back() {
        if (depth > 0) --depth;
    }
    bool empty() const { return depth == 0; }
    std::size_t size() const { return depth; }
    const std::string& back() const { return *names[depth - 1]; }
    const std::string& operator[](std::size_t i) const { return *names[i]; }

  private:
    void grow() {
        names.push_back(nullptr);
        copies.emplace_back();
    }
    std::vector<const std::string*> names;
    // A deque, so that growing the stack never moves the copies names point to.
    std::deque<std::string> copies;
    std::size_t depth = 0;
};

}  // namespace game
