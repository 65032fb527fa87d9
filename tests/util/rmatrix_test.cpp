/*
 * Tests rmatrix, a 4x4 matrix of doubles in m[16], and the matrix4 and m3 functions that work on
 * raw arrays. Cases cover equality, rotations, translation, products, inverses, determinants,
 * alignment, scaling, printing and counting by the tracer. Several pass a matrix as its own
 * argument to check that the in-place result equals the one from a separate copy.
 */
#include "util/rmatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "util/matrix4.h"

namespace {

using v3 = vecco<double, 3>;
const double pi = std::numbers::pi;

// Compares each element within tol and prints both values on failure.
void expect_near(const v3& got, const v3& want, double tol = 1e-12) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << got << " vs " << want;
}

void expect_near(const rmatrix& got, const rmatrix& want, double tol = 1e-12) {
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(got.m[k], want.m[k], tol) << "element " << k << got;
}

// Not symmetric, and invertible, as build_inverse returning 0 shows.
rmatrix sample_matrix() {
    rmatrix r;
    const double e[16] = {2, 1, 0, 0.5, -1, 3, 1, 0, 0.25, 0, 4, 1, 5, -2, 1, 1};
    for (int k = 0; k < 16; ++k) r.m[k] = e[k];
    return r;
}

}  // namespace

// A new matrix is identity; == compares bytes, so -0.0 differs from 0.0, and a NaN equals its own
// bit copy.
TEST(Rmatrix, NewMatrixIsIdentityAndComparesBytes) {
    rmatrix a, b;
    b.zero();
    b.identity();
    EXPECT_TRUE(a == b);
    b.m[1] = -0.0;
    EXPECT_FALSE(a == b);
    a.m[1] = std::nan("");
    b.m[1] = a.m[1];
    EXPECT_TRUE(a == b);
}

// A zero angle and a zero axis both give identity; a quarter turn about z takes x to y.
TEST(Rmatrix, Rotation) {
    rmatrix r, id;
    r.build_rotation(v3(0, 0, 1), 0.0);
    EXPECT_TRUE(r == id);
    r.build_rotation(v3(0, 0, 0), 1.0);
    EXPECT_TRUE(r == id);
    r.build_rotation(v3(0, 0, 1), pi / 2);
    expect_near(r * v3(1, 0, 0), v3(0, 1, 0));
}

TEST(Rmatrix, EulerTurnsAboutXFirst) {
    rmatrix e;
    e.build_euler(v3(pi / 2, 0, pi / 2));
    // About x: (0, 1, 0) -> (0, 0, 1); then about z it stays.
    expect_near(e * v3(0, 1, 0), v3(0, 0, 1));
    // About x: (0, 0, 1) -> (0, -1, 0); then about z -> (1, 0, 0).
    expect_near(e * v3(0, 0, 1), v3(1, 0, 0));
}

// Translation moves points but not directions; with a = t * rot the turn comes first: (1, 0, 0)
// goes to (0, 1, 0), then plus (1, 2, 3) gives (1, 3, 3).
TEST(Rmatrix, TranslationAndProductOrder) {
    rmatrix t;
    t.build_translation(v3(1, 2, 3));
    v3 p;
    t.apply(p);
    EXPECT_EQ(p, v3(1, 2, 3));
    v3 d;
    t.apply_rotation(d);
    EXPECT_EQ(d, v3(0, 0, 0));

    rmatrix rot;
    rot.build_rotation(v3(0, 0, 1), pi / 2);
    rmatrix a = t;
    a *= rot;
    expect_near(a * v3(1, 0, 0), v3(1, 3, 3));  // rotated to (0, 1, 0), then moved

    // apply also takes float vectors.
    vecco<float, 3> f(1, 0, 0);
    a.apply(f);
    EXPECT_NEAR(f[0], 1.0f, 1e-6);
    EXPECT_NEAR(f[1], 3.0f, 1e-6);
}

// self *= self must equal the product with a separate copy, so the product must not read elements
// it has already overwritten.
TEST(Rmatrix, ProductWithItself) {
    const rmatrix s = sample_matrix();
    rmatrix expected = s;
    rmatrix copy = s;
    expected *= copy;
    rmatrix self = s;
    self *= self;
    EXPECT_TRUE(self == expected);
}

// The inverse of scaling by 2 is scaling by 0.5; in place and through matrix4_inverse with one
// array as source and result, it must match bit for bit.
TEST(Rmatrix, Inverse) {
    rmatrix scale, half, inv;
    scale.build_scaling(2.0);
    half.build_scaling(0.5);
    EXPECT_EQ(inv.build_inverse(scale), 0);
    expect_near(inv, half);

    const rmatrix s = sample_matrix();
    EXPECT_EQ(inv.build_inverse(s), 0);
    rmatrix product = s;
    product *= inv;
    expect_near(product, rmatrix(), 1e-12);

    // Inverting in place: the argument is the matrix itself.
    rmatrix self = s;
    EXPECT_EQ(self.build_inverse(self), 0);
    EXPECT_TRUE(self == inv);

    double raw[16];
    for (int k = 0; k < 16; ++k) raw[k] = s.m[k];
    EXPECT_EQ(matrix4_inverse(raw, raw), 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(raw[k], inv.m[k]);
}

// A singular matrix returns -1, prints a warning and leaves the target unchanged; a NaN element
// also makes matrix4_inverse return -1.
TEST(Rmatrix, InverseOfSingularWarnsAndKeepsMatrix) {
    rmatrix singular, target;
    singular.zero();
    target.build_translation(v3(4, 5, 6));
    const rmatrix before = target;
    testing::internal::CaptureStdout();
    EXPECT_EQ(target.build_inverse(singular), -1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "* rmatrix build inverse warning: tried to build inverse from not-invertable "
              "matrix\n");
    EXPECT_TRUE(target == before);

    double nan_matrix[16] = {};
    nan_matrix[0] = std::nan("");
    double dst[16] = {};
    EXPECT_EQ(matrix4_inverse(nan_matrix, dst), -1);
}

// m3_det of a: 1(0 - 24) - 2(0 - 20) + 3(0 - 5) = 1; matrix4_submat(…, 1, 2) drops group of four 1
// and element 2 of each group left, even in place.
TEST(Rmatrix, Determinants) {
    rmatrix s;
    s.build_scaling(v3(2, 3, 4));
    EXPECT_DOUBLE_EQ(s.determinant(), 24.0);
    EXPECT_DOUBLE_EQ(s.determinant3of4(), 24.0);
    const rmatrix m = sample_matrix();
    rmatrix t;
    t.build_transpose(m);
    EXPECT_NEAR(t.determinant(), m.determinant(), 1e-12);
    const double a[9] = {1, 2, 3, 0, 1, 4, 5, 6, 0};
    EXPECT_DOUBLE_EQ(m3_det(a), 1.0);
    double sub[9];
    matrix4_submat(m.m, sub, 1, 2);
    const double want[9] = {2, 1, 0.5, 0.25, 0, 1, 5, -2, 1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(sub[k], want[k]);
    double overlap[16];
    for (int k = 0; k < 16; ++k) overlap[k] = m.m[k];
    matrix4_submat(overlap, overlap, 1, 2);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(overlap[k], want[k]);
}

// Transposing in place must swap each pair once, not twice.
TEST(Rmatrix, TransposeOfItself) {
    const rmatrix m = sample_matrix();
    rmatrix t = m;
    t.build_transpose(t);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_EQ(t.m[4 * c + r], m.m[4 * r + c]);
}

// Taking x to x, y to y and z to x, the four-vector build_align maps x to y, y to z and z to x.
TEST(Rmatrix, Align) {
    rmatrix r;
    const v3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const v3 diag(std::sqrt(0.5), std::sqrt(0.5), 0);
    r.build_align(x, diag);
    expect_near(r * x, diag);
    // Parallel directions that round past 1 must not give a NaN angle.
    const v3 n(0.6000000000000001, 0.8, 0);
    r.build_align(n, n);
    EXPECT_TRUE(r == rmatrix());
    r.build_align(x, y);  // perpendicular: identity
    EXPECT_TRUE(r == rmatrix());

    rmatrix around;
    around.build_translation(v3(7, 7, 7));
    const rmatrix before = around;
    // build_align_around leaves the matrix as it was for perpendicular vectors, and for opposite
    // ones turns half about the given axis.
    around.build_align_around(x, y, z);  // perpendicular: left as it was
    EXPECT_TRUE(around == before);
    around.build_align_around(x, v3(-1, 0, 0), z);  // opposite: half turn about z
    expect_near(around * x, v3(-1, 0, 0));
    expect_near(around * y, v3(0, -1, 0));

    rmatrix cols;
    // The three vectors fill m[0..2], m[4..6] and m[8..10], and m[15] is 1.
    cols.build_align(v3(1, 2, 3), v3(4, 5, 6), v3(7, 8, 9));
    const double want[16] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) EXPECT_EQ(cols.m[k], want[k]);

    rmatrix frames;
    frames.build_align(x, y, y, z);
    expect_near(frames * x, y);
    expect_near(frames * y, z);
    expect_near(frames * z, x);
}

TEST(Rmatrix, ScalingShearAndQuadric) {
    rmatrix s;
    s.build_scaling(v3(2, 3, 4));
    expect_near(s * v3(1, 1, 1), v3(2, 3, 4));
    rmatrix sh;
    // build_shear(k, a, b) sets m[4k + 1] and m[4k + 2], so k = 0 gives m[1], m[2] and k = 3 gives
    // m[13], m[14].
    sh.build_shear(0, 5, 6);
    EXPECT_EQ(sh.m[1], 5.0);
    EXPECT_EQ(sh.m[2], 6.0);
    sh.build_shear(3, 7, 8);
    EXPECT_EQ(sh.m[13], 7.0);
    EXPECT_EQ(sh.m[14], 8.0);

    rmatrix q;
    q.zero();
    q.m[0] = 1;   // x^2
    q.m[3] = 2;   // 2x * 2
    q.m[15] = 3;  // constant
    // Only the x terms and the constant are set, so y and z do not count: 25 + 20 + 3 = 48.
    EXPECT_DOUBLE_EQ(q.quadric_cost(v3(5, 100, 100)), 25.0 + 20.0 + 3.0);

    rmatrix n;
    n.build_scaling(3.0);
    v3 normal(0, 2, 0);
    // After the scaling the normal is made unit length again; the zero vector stays zero.
    n.apply_normal(normal);
    EXPECT_EQ(normal, v3(0, 1, 0));
    v3 none;
    n.apply_normal(none);
    EXPECT_EQ(none, v3(0, 0, 0));

    rmatrix sum, twice;
    // Identity plus identity is 2 on the whole diagonal, m[15] too, which build_scaling(2.0)
    // leaves at 1.
    sum += rmatrix();
    twice.build_scaling(2.0);
    twice.m[15] = 2.0;
    EXPECT_TRUE(sum == twice);
    sum *= 0.5;
    EXPECT_TRUE(sum == rmatrix());
}

TEST(Rmatrix, Text) {
    std::ostringstream text;
    text << rmatrix();
    // A newline, then each row in brackets on its own line.
    EXPECT_EQ(text.str(), "\n[ 1 0 0 0 ]\n[ 0 1 0 0 ]\n[ 0 0 1 0 ]\n[ 0 0 0 1 ]\n");
}

// Construction and copy each add one to the count, assignment adds none, and destruction takes one
// away.
TEST(Rmatrix, CountedByTracer) {
    tracer_enable("rmatrix");
    {
        rmatrix a;
        rmatrix b = a;
        EXPECT_EQ(tracer_count("rmatrix"), 2);
        b = a;
        EXPECT_EQ(tracer_count("rmatrix"), 2);
    }
    EXPECT_EQ(tracer_count("rmatrix"), 0);
    tracer_close();
}
