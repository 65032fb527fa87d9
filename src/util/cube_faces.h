// The names of a cube's six faces and their bits in a face mask, shared by the foundation's
// Lua getters (lists of face names) and the mesh builder (faces to skip).
#pragma once

#include <string>

namespace mesh {

// The face bit of a face name, compared exactly: "top" 1, "bottom" 2, "left" 4,
// "right" 8, "front" 16, "back" 32. Any other name is reported and gives 1.
int get_cube_face(const std::string& name);

}  // namespace mesh
