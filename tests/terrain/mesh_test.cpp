#include "terrain/mesh.h"

#include <gtest/gtest.h>

TEST(Mesh, CubeFaceNamesGiveTheirBits) {
    const struct {
        const char* name;
        int bit;
    } cases[] = {{"top", 1},   {"bottom", 2}, {"left", 4},  {"right", 8},
                 {"front", 16}, {"back", 32},  {"Top", 1},   {"", 1}};
    for (const auto& c : cases) EXPECT_EQ(mesh::get_cube_face(c.name), c.bit) << c.name;
}
