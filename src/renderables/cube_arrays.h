// One vertex buffer of a cube mesh's triangle corners (position, normal and texture
// coordinate interleaved as sprite_run::corner_floats lays them out), shared by every cube
// whose corners are the same to the bit, so that a run of like cubes draws them without
// binding anything between cubes. Main thread only; the last handle must go while the
// OpenGL context exists.
#pragma once

#include <vector>

#include "render/sprite_run.h"
#include "util/ref.h"

class cube_arrays {
  public:
    const std::vector<float> corners;  // corner_floats per corner, in drawing order
    unsigned gl_buffer = 0;

    // The buffer holding `corners` (at least one): an existing one with the same bits, or a
    // new one.
    static ref<cube_arrays> share(std::vector<float> corners);

    int corner_count() const {
        return static_cast<int>(corners.size() / sprite_run::corner_floats);
    }

    cube_arrays(const cube_arrays&) = delete;
    cube_arrays& operator=(const cube_arrays&) = delete;
    ~cube_arrays();

    // The last corner's normal and texture coordinate (a list leaves them current).
    const float* last_normal() const;
    const float* last_uv() const;

  private:
    explicit cube_arrays(std::vector<float> corners) : corners(std::move(corners)) {}
};
