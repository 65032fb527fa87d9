// Triangles of a scene pass gathered already placed in the area, each corner with its
// turned normal, texture coordinate and colour, and drawn by one call where a run of cubes
// would make one draw call each: the driver's cost per draw is above a cube's triangles.
// Lit the same way as drawn one by one (the colour feeds the colour material per corner as
// the current colour would), only the per-cube matrix becomes arithmetic on the corners.
// Main thread only, with the OpenGL context current.
#pragma once

#include <cstddef>

#include "render/gathered_floats.h"

class scene_batch {
  public:
    // Floats per corner: position, normal, texture coordinate, colour (red, green, blue,
    // alpha).
    static constexpr int corner_floats = 12;

    // Room for `corners` more corners at the end; the caller fills all.
    float* grow(size_t corners) { return corners_gathered.grow(corner_floats * corners); }
    bool empty() const { return corners_gathered.empty(); }
    void clear() { corners_gathered.clear(); }
    // Draws the gathered triangles from client arrays in the current modelview and state
    // (no buffer bound to the array target), then empties the batch keeping its memory.
    // The current colour, normal and texture coordinate are then undefined.
    void flush();

  private:
    gathered_floats corners_gathered;
};
