// The combined height field of all terrains of an area: per grid point the topmost
// altitude (the smallest, up being negative z), the surface label of the terrain that gives
// it (0 where none reaches above 10) and a surface normal pointing up. An area keeps two:
// the solid one (raw altitudes plus solid offsets, every terrain) that the ground queries
// read, and the visual one (filtered altitudes, transparent terrains left out) that decides
// where each terrain is drawn. Keeps no reference to the terrains. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "util/ref.h"
#include "util/tracer.h"
#include "util/vecco.h"

class terrain;

class terrasurf {
  public:
    TRACER_STRUCT(terrasurf);

    enum refresh_types { solid_type = 0, visual_type = 1 };

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> altitudes;
    std::vector<vecco<double, 3>> normals;
    std::vector<std::int32_t> labels;

    virtual ~terrasurf() = default;

    // Sizes the tables (each side kept within 1 to 4096); every altitude 0, every normal (0, 0, -1), every label 0.
    void init(int w, int h);
    void refresh(const std::vector<ref<terrain>>& terrains, int type);
    // One point's altitude and normal; the neighbours' normals are left as they are.
    void refresh_point(const std::vector<ref<terrain>>& terrains, int x, int y, int type);
    void refresh_point_altitude(const std::vector<ref<terrain>>& terrains, int x, int y, int type);
    void refresh_point_normal(int x, int y);

    // Clamped to the grid; an empty surface answers 10 and label 0, the floor of an area
    // without terrains.
    double get_point_altitude(int x, int y) const;
    std::int32_t get_label(int x, int y) const;
    // The cosine-blended altitude and normal at a position between grid points.
    void get_surface(const vecco<double, 3>& p, double& altitude, vecco<double, 3>& normal) const;
    // The shade of a position looking along step: 0.5 x 0.8^k for the first of eight samples
    // that lies below the surface, 0 when none does or a sample leaves the grid.
    double get_shadow(const vecco<double, 3>& p, const vecco<double, 3>& step) const;

  private:
    int clamped_index(int x, int y) const;
};

// The terrain refresh of one set of terrains, in the order that matters: the solid surface,
// every terrain's filters against it (centering reads it), the visual surface from the
// filtered altitudes, then every terrain's visibility against that.
void refresh_terrain_surfaces(const std::vector<ref<terrain>>& terrains, terrasurf& solid,
                              terrasurf& visual);
