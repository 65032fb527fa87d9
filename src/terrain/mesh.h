// Cube-mesh vocabulary: the names of a box's faces and the bits of a face mask.
// Meshes are plain data; nothing here touches OpenGL.
#pragma once

#include <string>

namespace mesh {

// The face bit of a face name, compared exactly: "top" 1, "bottom" 2, "left" 4,
// "right" 8, "front" 16, "back" 32. Any other name is reported and gives 1.
int get_cube_face(const std::string& name);

}  // namespace mesh
