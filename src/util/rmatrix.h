// rmatrix: a 4x4 transform of doubles in OpenGL's column-major layout (row r, column c at
// m[4c + r]), so m can be handed to the GL matrix calls unchanged. Traced as "rmatrix".
// Every operation gives the right result when its argument is the matrix itself.
#pragma once

#include <ostream>

#include "util/matrix4.h"
#include "util/tracer.h"
#include "util/vecco.h"

class rmatrix {
  public:
    TRACER_STRUCT(rmatrix);
    double m[16];

    rmatrix() { identity(); }

    void identity();
    void zero();
    double determinant() const { return matrix4_determinant(m); }
    double determinant3of4() const { return matrix3of4_determinant(m); }

    // Byte-for-byte comparison: 0.0 and -0.0 differ, a NaN equals the same NaN.
    bool operator==(const rmatrix& b) const;

    // this = this x b: b is applied to points first.
    rmatrix& operator*=(const rmatrix& b);
    rmatrix& operator+=(const rmatrix& b);
    rmatrix& operator*=(double s);

    // p = first three rows of M x (p, 1); no division by w.
    void apply(vecco<double, 3>& p) const;
    void apply(vecco<float, 3>& p) const;
    // Upper-left 3x3 only: directions ignore the translation.
    void apply_rotation(vecco<double, 3>& v) const;
    void apply_rotation(vecco<float, 3>& v) const;
    // Upper-left 3x3 (not its inverse transpose), then scaled to length 1 unless zero.
    void apply_normal(vecco<double, 3>& n) const;
    vecco<double, 3> operator*(const vecco<double, 3>& p) const;
    // (p, 1)^T Q (p, 1) for a symmetric Q of which the lower triangle is read.
    double quadric_cost(const vecco<double, 3>& p) const;

    void build_transpose(const rmatrix& b);
    // this = inverse of b and 0; on a singular b logs a warning, keeps this and returns -1.
    int build_inverse(const rmatrix& b);
    // Right-handed rotation by angle (radians) about a unit axis; a zero axis or angle gives
    // the identity.
    void build_rotation(const vecco<double, 3>& axis, double angle);
    // Rz Ry Rx: a point is turned about x first, then y, then z.
    void build_euler(const vecco<double, 3>& angles);
    // The identity with a, b, c as columns 0, 1, 2.
    void build_align(const vecco<double, 3>& a, const vecco<double, 3>& b,
                     const vecco<double, 3>& c);
    // Turns the unit direction from into to. Perpendicular (|from . to| < 1e-5), parallel and
    // opposite directions give the identity.
    void build_align(const vecco<double, 3>& from, const vecco<double, 3>& to);
    // As build_align(from, to), but opposite directions turn about around; perpendicular
    // directions leave the matrix as it was.
    void build_align_around(const vecco<double, 3>& from, const vecco<double, 3>& to,
                            const vecco<double, 3>& around);
    // Carries the frame (a1, b1, a1 x b1) onto (a2, b2, a2 x b2).
    void build_align(const vecco<double, 3>& a1, const vecco<double, 3>& b1,
                     const vecco<double, 3>& a2, const vecco<double, 3>& b2);
    void build_scaling(double s);
    void build_scaling(const vecco<double, 3>& v);
    void build_translation(const vecco<double, 3>& v);
    // axis 0 to 3: m[4 axis + (axis + 1) % 3] = a, m[4 axis + (axis + 2) % 3] = b.
    void build_shear(int axis, double a, double b);
};

// A line end, then one line "[ e0 e1 e2 e3 ]" per column.
std::ostream& operator<<(std::ostream& out, const rmatrix& r);
