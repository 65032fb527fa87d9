// Triangles of a shadow capture gathered already placed in the area and drawn by one call
// at the end of the sprite run: the depth seen from the sun needs no per-cube matrix, colour
// or texture, and each draw call costs the driver more than a cube's triangles. Only
// geometry whose every fragment would pass the alpha test and that culls its back faces
// may join. Main thread only, with the OpenGL context current.
#pragma once

#include <cstddef>

#include "render/gathered_floats.h"

class depth_batch {
  public:
    // Room for `vertices` more vertices (x, y, z each) at the end; the caller fills all.
    float* grow(size_t vertices) { return positions.grow(3 * vertices); }
    bool empty() const { return positions.empty(); }
    // Drops what was gathered (a run that ended without settling), keeping the memory.
    void clear() { positions.clear(); }
    // Draws the gathered triangles in the current modelview with the alpha test and lighting
    // off (every fragment would pass; colour writes are off while capturing), then empties
    // the batch and keeps its memory for the next frame.
    void flush();

  private:
    gathered_floats positions;
};
