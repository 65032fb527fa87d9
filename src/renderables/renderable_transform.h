// The transform renderable: its base drawn under a fixed 4x4 matrix from the description
// table. A malformed matrix is reported and the identity used, so a script's typo never
// unwinds into the caller.
#pragma once

#include "renderables/renderable.h"
#include "util/rmatrix.h"

class renderable_transform : public renderable {
  public:
    TRACER_STRUCT(renderable_transform);
    ref<renderable> base;
    rmatrix matrix;  // column-major, as OpenGL takes it

    renderable_transform();
    void lua_init(lua_State* L) override;
    void update(particle* body, double dt) override;
    void render(particle* body, rstate& rs) override;
    // The six axis extremes of the base box carried through the matrix.
    void compute_bounding_box(vecco<double, 3>& min, vecco<double, 3>& max) override;

  private:
    // Reads transform.data[c][r] into the matrix; false when anything is missing or no number.
    bool read_matrix(lua_State* L);
};
