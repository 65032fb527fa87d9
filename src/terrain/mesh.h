// Cube-mesh vocabulary and builder: the names of a box's faces and the bits of a face mask,
// the texture-coordinate modes of a box, and the indexed triangle mesh the box is built into.
// Meshes are plain data; nothing here touches OpenGL.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/cube_faces.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rngen;

namespace mesh {

struct vertex {
    float pos[3];
    float normal[3];
    float uv[2];
};

struct triangle {
    std::int32_t indices[3];
};

// An indexed triangle mesh, held by value; a copy counts as a new traced instance.
struct object {
    TRACER_STRUCT(mesh_object);
    std::vector<vertex> vertices;
    std::vector<triangle> triangles;
};

enum cube_texture_modes : int {
    cube_texture_none = 0,
    cube_texture_frontback = 1,
    cube_texture_leftright = 2,
    cube_texture_topbottom = 3,
    cube_texture_random = 4,
    cube_texture_random_x = 5,
    cube_texture_random_y = 6,
};

// Appends the faces of the box centre +- half whose bits are not in skip. Each face is two
// triangles wound so that (second - first) x (third - first) points outward. The random
// modes draw their texture offsets from rng, per emitted face.
void make_cube(object& obj, const vecco<double, 3>& half, const vecco<double, 3>& centre,
               rngen& rng, int skip, cube_texture_modes mode);

// The mode of a mode name, compared exactly; any other name is reported and gives "none".
cube_texture_modes get_cube_texture_mode(const std::string& name);
// The name of a mode 0 to 6; any other value gives "none".
std::string get_cube_texture_mode_name(cube_texture_modes mode);

// Blends every vertex normal toward the direction from the origin to the vertex by alpha,
// then rescales it to unit length (a zero vector becomes (1, 0, 0)).
void sphere_perturb_normals(object& obj, double alpha);

}  // namespace mesh
