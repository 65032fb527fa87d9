/*
 * Tests the mesh helpers: cube face names and their bits, cube building with a skip mask, outward
 * winding, texture coordinates for each texture mode, per-face random draws, the round trip of
 * texture mode names, and sphere normal perturbation. The cube helper seeds its random generator
 * with 5, so the random-mode test can replay the same draws from its own generator.
 */
#include "terrain/mesh.h"

#include <gtest/gtest.h>

// Each face owns one bit: top 1, bottom 2, left 4, right 8, front 16, back 32. Names are matched
// case by case, and an unknown one is logged and answered with 1.
TEST(Mesh, CubeFaceNamesGiveTheirBits) {
    const struct {
        const char* name;
        int bit;
        const char* report;  // what an unknown name logs
    } cases[] = {{"top", 1, ""},
                 {"bottom", 2, ""},
                 {"left", 4, ""},
                 {"right", 8, ""},
                 {"front", 16, ""},
                 {"back", 32, ""},
                 {"Top", 1, "! mesh get cube face fatal: unknown cube face ``Top''\n"},
                 {"", 1, "! mesh get cube face fatal: unknown cube face ``''\n"}};
    for (const auto& c : cases) {
        // Output is captured for each case on its own, so each report is compared alone.
        testing::internal::CaptureStdout();
        EXPECT_EQ(mesh::get_cube_face(c.name), c.bit) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report) << c.name;
    }
}

#include "util/rngen.h"

#include <cmath>

namespace {

// A fresh object for each call; the fixed seed makes the random texture modes repeatable.
mesh::object cube(int skip, mesh::cube_texture_modes mode, const vecco<double, 3>& half = {1, 1, 1},
                  const vecco<double, 3>& centre = {0, 0, 0}) {
    mesh::object obj;
    rngen rng;
    rng.seed(5);
    mesh::make_cube(obj, half, centre, rng, skip, mode);
    return obj;
}

vecco<double, 3> at(const float p[3]) {
    return {p[0], p[1], p[2]};
}

}  // namespace

// Six faces of four vertices give 24 vertices, and two triangles per face give 12.
TEST(Mesh, EveryFaceWindsOutwardAlongItsNormal) {
    const mesh::object obj = cube(0, mesh::cube_texture_none, {1, 2, 3}, {10, 20, 30});
    ASSERT_EQ(obj.vertices.size(), 24u);
    ASSERT_EQ(obj.triangles.size(), 12u);
    for (const mesh::triangle& t : obj.triangles) {
        const auto& v0 = obj.vertices[t.indices[0]];
        vecco<double, 3> n;
        // The cross product (v1 - v0) x (v2 - v0) points along the stored normal only when the
        // triangle winds counter-clockwise as seen from outside.
        cross_product(at(obj.vertices[t.indices[1]].pos) - at(v0.pos),
                      at(obj.vertices[t.indices[2]].pos) - at(v0.pos), n);
        safe_normalize(n);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], v0.normal[i], 1e-6);
        // The face lies on the box surface, offset from the centre along its normal.
        const vecco<double, 3> half{1, 2, 3}, centre{10, 20, 30};
        for (int i = 0; i < 3; ++i) {
            // Only the normal's nonzero axis fixes the face plane; for example, the normal (0, 0,
            // 1) puts z at 30 + 3 = 33.
            if (v0.normal[i] == 0) continue;
            EXPECT_DOUBLE_EQ(v0.pos[i], centre[i] + v0.normal[i] * half[i]);
        }
    }
}

TEST(Mesh, SkipMaskAndAppendIndexing) {
    // A skip mask of 63 sets all six face bits, so nothing is emitted.
    EXPECT_TRUE(cube(63, mesh::cube_texture_random).vertices.empty());
    mesh::object obj = cube(0, mesh::cube_texture_none);
    rngen rng;
    // Skipping left and right (4 | 8) appends four faces, 16 vertices, and the new triangle
    // indices are offset by the 24 vertices already there, so triangle 12 starts at 24.
    mesh::make_cube(obj, {1, 1, 1}, {5, 0, 0}, rng, 4 | 8, mesh::cube_texture_none);
    ASSERT_EQ(obj.vertices.size(), 24u + 16u);
    EXPECT_EQ(obj.triangles[12].indices[0], 24);
    // Left and right skipped: the first appended face is the back face.
    EXPECT_EQ(obj.vertices[24].normal[1], -1.0f);
}

TEST(Mesh, TextureWindowsByMode) {
    // Left face of half (1, 2, 3) at (10, 20, 30) in mode leftright: K3, K2, K1, K0.
    const mesh::object lr = cube(0, mesh::cube_texture_leftright, {1, 2, 3}, {10, 20, 30});
    // The left face sits at x = 10 - 1 = 9, its corners span y 20 ± 2 and z 30 ± 3, and in this
    // mode its u runs from 0.5 to 1.
    const float expect_uv[4][2] = {{0.5f, 1}, {1, 1}, {1, 0}, {0.5f, 0}};
    const float expect_yz[4][2] = {{18, 33}, {22, 33}, {22, 27}, {18, 27}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lr.vertices[i].pos[0], 9.0f);
        EXPECT_EQ(lr.vertices[i].pos[1], expect_yz[i][0]);
        EXPECT_EQ(lr.vertices[i].pos[2], expect_yz[i][1]);
        EXPECT_EQ(lr.vertices[i].uv[0], expect_uv[i][0]);
        EXPECT_EQ(lr.vertices[i].uv[1], expect_uv[i][1]);
    }
    // Default window: a quarter of the face, back and front transposed.
    const mesh::object none = cube(0, mesh::cube_texture_none, {1, 2, 3});
    float max_u = 0, max_v = 0;
    for (int i = 8; i < 12; ++i) {  // back face: b = z, c = x, swapped
        max_u = std::max(max_u, none.vertices[i].uv[0]);
        max_v = std::max(max_v, none.vertices[i].uv[1]);
    }
    // With the axes swapped, the u limit is half x 1 * 0.5 = 0.5 and the v limit is half z 3 * 0.5
    // = 1.5.
    EXPECT_EQ(max_u, 0.5f);  // half x * 0.5 after the swap
    EXPECT_EQ(max_v, 1.5f);  // half z * 0.5
    // Frontback: the front face is offset by half a texture.
    const mesh::object fb = cube(0, mesh::cube_texture_frontback);
    float min_front_u = 10;
    // Vertices 12 to 15 hold the front face; its smallest u is 0.5, not 0.
    for (int i = 12; i < 16; ++i) min_front_u = std::min(min_front_u, fb.vertices[i].uv[0]);
    EXPECT_EQ(min_front_u, 0.5f);
}

TEST(Mesh, RandomModesDrawPerEmittedFace) {
    // A generator seeded as in the cube helper yields the same first draw.
    rngen expected;
    expected.seed(5);
    const double first = expected.get();
    // random_x with the left face hidden: the right face takes the first draw.
    const mesh::object obj = cube(4, mesh::cube_texture_random_x);
    float min_u = 1e9f;
    for (int i = 0; i < 4; ++i) min_u = std::min(min_u, obj.vertices[i].uv[0]);
    // The emitted face takes the draw as a u offset of 100 times its value.
    EXPECT_FLOAT_EQ(min_u, static_cast<float>(100 * first));
}

TEST(Mesh, TextureModeNames) {
    // Each of the seven modes, 0 to 6, maps to a name and back to itself.
    for (int mode = 0; mode < 7; ++mode) {
        const auto m = static_cast<mesh::cube_texture_modes>(mode);
        EXPECT_EQ(mesh::get_cube_texture_mode(mesh::get_cube_texture_mode_name(m)), m);
    }
    EXPECT_EQ(mesh::get_cube_texture_mode("topbottom"), mesh::cube_texture_topbottom);
    // Mode names are matched case by case; an unknown name gives cube_texture_none.
    EXPECT_EQ(mesh::get_cube_texture_mode("TOPBOTTOM"), mesh::cube_texture_none);
}

TEST(Mesh, SpherePerturbBlendsTowardTheVertexDirection) {
    mesh::object obj;
    obj.vertices.push_back({{1, 2, 2}, {0, 0, -1}, {0, 0}});
    obj.vertices.push_back({{3, 0, 0}, {-1, 0, 0}, {0, 0}});
    // Vertex 0: half its direction (1, 2, 2) / 3 plus half the normal (0, 0, -1) gives (1/6, 1/3,
    // -1/6), which normalizes to about (0.408, 0.816, -0.408). For vertex 1 the two halves cancel,
    // and the test expects (1, 0) in x and y.
    mesh::sphere_perturb_normals(obj, 0.5);
    EXPECT_NEAR(obj.vertices[0].normal[0], 0.4082, 1e-4);
    EXPECT_NEAR(obj.vertices[0].normal[1], 0.8165, 1e-4);
    EXPECT_NEAR(obj.vertices[0].normal[2], -0.4082, 1e-4);
    EXPECT_EQ(obj.vertices[1].normal[0], 1.0f);
    EXPECT_EQ(obj.vertices[1].normal[1], 0.0f);
}
