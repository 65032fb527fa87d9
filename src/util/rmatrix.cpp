/*
 * Stores a 4x4 transform column-major in m: entry (row, col) sits at m[4*col+row], translation in
 * m[12..14]. Builders reset m and fill it, products work from copies so a matrix may be combined
 * with itself, and apply moves points with translation and directions without. The align builders
 * turn one vector or frame onto another through build_rotation, which uses its axis as given.
 */
#include "util/rmatrix.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>

#include "util/log.h"

namespace {

// Dot product clamped to acos's domain: unit vectors that are parallel up to rounding would
// otherwise give a NaN angle.
double unit_cosine(const vecco<double, 3>& from, const vecco<double, 3>& to) {
    return std::clamp(from.dot(to), -1.0, 1.0);
}

// Left unnormalised when from and to are parallel, giving a zero axis that build_rotation treats
// as no turn.
vecco<double, 3> unit_axis(const vecco<double, 3>& from, const vecco<double, 3>& to) {
    vecco<double, 3> axis;
    cross_product(from, to, axis);
    if (axis.length_squared() != 0.0) safe_normalize(axis);
    return axis;
}

// Multiplies p as a column vector: result r sums x*m[r], y*m[4+r], z*m[8+r] and, when translating,
// m[12+r]; the fourth row is ignored, so there is no perspective divide.
template <class T>
void apply_rows(const double* m, vecco<T, 3>& p, bool translate) {
    const double x = p.v[0], y = p.v[1], z = p.v[2];
    const double w = translate ? 1.0 : 0.0;
    p.v[0] = static_cast<T>(x * m[0] + y * m[4] + z * m[8] + w * m[12]);
    p.v[1] = static_cast<T>(x * m[1] + y * m[5] + z * m[9] + w * m[13]);
    p.v[2] = static_cast<T>(x * m[2] + y * m[6] + z * m[10] + w * m[14]);
}

}  // namespace

void rmatrix::identity() {
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

void rmatrix::zero() {
    for (double& e : m) e = 0.0;
}

bool rmatrix::operator==(const rmatrix& b) const {
    // Bitwise: 0.0 and -0.0 differ, and a NaN equals an identical NaN.
    return std::memcmp(m, b.m, sizeof m) == 0;
}

rmatrix& rmatrix::operator*=(const rmatrix& b) {
    // Both inputs are read in full before anything is written, so b may be *this.
    double a[16], c[16];
    std::memcpy(a, m, sizeof a);
    std::memcpy(c, b.m, sizeof c);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            // Entry (row, col) is row of a times column of c, so the result is this times b, and
            // applied to a point b acts first.
            for (int k = 0; k < 4; ++k) sum += a[4 * k + row] * c[4 * col + k];
            m[4 * col + row] = sum;
        }
    return *this;
}

rmatrix& rmatrix::operator+=(const rmatrix& b) {
    for (int k = 0; k < 16; ++k) m[k] += b.m[k];
    return *this;
}

rmatrix& rmatrix::operator*=(double s) {
    for (double& e : m) e *= s;
    return *this;
}

void rmatrix::apply(vecco<double, 3>& p) const {
    apply_rows(m, p, true);
}
void rmatrix::apply(vecco<float, 3>& p) const {
    apply_rows(m, p, true);
}
void rmatrix::apply_rotation(vecco<double, 3>& v) const {
    apply_rows(m, v, false);
}
void rmatrix::apply_rotation(vecco<float, 3>& v) const {
    apply_rows(m, v, false);
}

void rmatrix::apply_normal(vecco<double, 3>& n) const {
    apply_rows(m, n, false);
    // Renormalised because the matrix's scale would change the length; a zero result is left zero.
    if (n.length_squared() != 0.0) safe_normalize(n);
}

vecco<double, 3> rmatrix::operator*(const vecco<double, 3>& p) const {
    vecco<double, 3> r = p;
    apply(r);
    return r;
}

double rmatrix::quadric_cost(const vecco<double, 3>& p) const {
    const double x = p.v[0], y = p.v[1], z = p.v[2];
    // Evaluates the quadric for the homogeneous point (x, y, z, 1), reading one of each mirrored
    // pair of entries and doubling it, exact only when the matrix is symmetric. Example: identity
    // and p = (1,2,3) give 1+4+9+1 = 15.
    return x * x * m[0] + 2 * x * y * m[1] + 2 * x * z * m[2] + 2 * x * m[3] + y * y * m[5] +
           2 * y * z * m[6] + 2 * y * m[7] + z * z * m[10] + 2 * z * m[11] + m[15];
}

void rmatrix::build_transpose(const rmatrix& b) {
    double t[16];
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) t[4 * r + c] = b.m[4 * c + r];
    std::memcpy(m, t, sizeof t);
}

int rmatrix::build_inverse(const rmatrix& b) {
    if (matrix4_inverse(b.m, m) != 0) {
        log_line(
            '*',
            "rmatrix build inverse warning: tried to build inverse from not-invertable matrix");
        return -1;
    }
    return 0;
}

void rmatrix::build_rotation(const vecco<double, 3>& axis, double angle) {
    identity();
    // A zero angle or zero axis leaves the identity, so an undefined axis never scales the matrix.
    if (angle == 0.0 || (axis.v[0] == 0.0 && axis.v[1] == 0.0 && axis.v[2] == 0.0)) return;
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    const double x = axis.v[0], y = axis.v[1], z = axis.v[2];
    // The axis must be unit length or the result also scales. Example: axis (0,0,1), angle pi/2
    // gives m[1] = 1 and m[4] = -1, turning (1,0,0) into (0,1,0).
    m[0] = t * x * x + c;
    m[1] = t * x * y + s * z;
    m[2] = t * x * z - s * y;
    m[4] = t * x * y - s * z;
    m[5] = t * y * y + c;
    m[6] = t * y * z + s * x;
    m[8] = t * x * z + s * y;
    m[9] = t * y * z - s * x;
    m[10] = t * z * z + c;
}

void rmatrix::build_euler(const vecco<double, 3>& angles) {
    // Copied first: angles may live inside a caller's object that this matrix belongs to.
    const vecco<double, 3> a = angles;
    identity();
    // The product is Rz*Ry*Rx, so a point is turned about x first, then y, then z.
    rmatrix turn;
    turn.build_rotation(vecco<double, 3>(0, 0, 1), a.v[2]);
    *this *= turn;
    turn.build_rotation(vecco<double, 3>(0, 1, 0), a.v[1]);
    *this *= turn;
    turn.build_rotation(vecco<double, 3>(1, 0, 0), a.v[0]);
    *this *= turn;
}

void rmatrix::build_align(const vecco<double, 3>& a, const vecco<double, 3>& b,
                          const vecco<double, 3>& c) {
    // a, b and c become the first three columns, mapping the unit x, y and z axes onto them.
    const vecco<double, 3> columns[3] = {a, b, c};
    identity();
    for (int col = 0; col < 3; ++col)
        for (int r = 0; r < 3; ++r) m[4 * col + r] = columns[col].v[r];
}

void rmatrix::build_align(const vecco<double, 3>& from, const vecco<double, 3>& to) {
    const double d = unit_cosine(from, to);
    const vecco<double, 3> axis = unit_axis(from, to);
    identity();
    if (std::fabs(d) < 1e-5) return;
    build_rotation(axis, std::acos(d));
}

void rmatrix::build_align_around(const vecco<double, 3>& from, const vecco<double, 3>& to,
                                 const vecco<double, 3>& around) {
    const double d = unit_cosine(from, to);
    if (std::fabs(d) < 1e-5) return;
    const double angle = std::acos(d);
    // Near a half turn the cross product vanishes or is unstable, so within 0.001 rad of pi the
    // caller's around axis is used.
    const vecco<double, 3> axis =
        (std::fabs(std::fabs(angle) - std::numbers::pi) <= 0.001) ? around : unit_axis(from, to);
    build_rotation(axis, angle);
}

void rmatrix::build_align(const vecco<double, 3>& a1, const vecco<double, 3>& b1,
                          const vecco<double, 3>& a2, const vecco<double, 3>& b2) {
    // Each frame's third column is a cross b; frame1's transpose undoes it only when a1, b1, c1
    // are orthonormal, and then the result maps a1 to a2 and b1 to b2.
    vecco<double, 3> c1, c2;
    cross_product(a1, b1, c1);
    cross_product(a2, b2, c2);
    rmatrix frame1, frame2, back;
    frame1.build_align(a1, b1, c1);
    frame2.build_align(a2, b2, c2);
    back.build_transpose(frame1);
    frame2 *= back;
    std::memcpy(m, frame2.m, sizeof m);
}

void rmatrix::build_scaling(double s) {
    build_scaling(vecco<double, 3>(s, s, s));
}

void rmatrix::build_scaling(const vecco<double, 3>& v) {
    zero();
    for (int i = 0; i < 3; ++i) m[5 * i] = v.v[i];
    m[15] = 1.0;
}

void rmatrix::build_translation(const vecco<double, 3>& v) {
    identity();
    for (int i = 0; i < 3; ++i) m[12 + i] = v.v[i];
}

void rmatrix::build_shear(int axis, double a, double b) {
    assert(axis <= 3 && axis >= 0);
    // Release builds drop the assertion; refuse instead of writing outside m.
    if (axis < 0 || axis > 3) {
        log_report('*', "rmatrix build shear error: axis out of range: ", axis);
        return;
    }
    identity();
    // Column axis gets a and b in the next two rows cyclically: axis 0 puts a at m[1] and b at
    // m[2], so y gains a*x and z gains b*x.
    m[4 * axis + (axis + 1) % 3] = a;
    m[4 * axis + (axis + 2) % 3] = b;
}

std::ostream& operator<<(std::ostream& out, const rmatrix& r) {
    out << "\n";
    // Prints one stored column per bracketed line, not one row.
    for (int c = 0; c < 4; ++c) {
        out << "[ ";
        for (int k = 0; k < 4; ++k) out << r.m[4 * c + k] << " ";
        out << "]\n";
    }
    return out;
}
