// Floats gathered afresh every frame and drawn at once: an array that only grows, emptied
// after each draw but keeping its memory, so a frame of the usual size allocates nothing.
#pragma once

#include <cstddef>
#include <vector>

class gathered_floats {
  public:
    // Room for `count` more floats at the end; the caller fills all of them.
    float* grow(size_t count);
    const float* data() const { return floats.data(); }
    size_t size() const { return used; }
    bool empty() const { return used == 0; }
    void clear() { used = 0; }

  private:
    std::vector<float> floats;
    size_t used = 0;  // floats gathered since the last clear
};
