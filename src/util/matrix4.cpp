/*
 * Computes 3x3 and 4x4 determinants and a 4x4 inverse by cofactors on flat arrays of doubles.
 * matrix4_determinant expands along the first group of four, taking each 3x3 minor from
 * matrix4_submat and m3_det. matrix4_inverse reuses that determinant, then fills each entry from a
 * signed minor.
 */
#include "util/matrix4.h"

#include <cmath>

double m3_det(const double* a) {
    return a[0] * (a[4] * a[8] - a[7] * a[5]) - a[1] * (a[8] * a[3] - a[5] * a[6]) +
           a[2] * (a[7] * a[3] - a[4] * a[6]);
}

void matrix4_submat(const double* src, double* dst, int i, int j) {
    // Read in full first so that dst may overlap src.
    double in[16];
    for (int k = 0; k < 16; ++k) in[k] = src[k];
    int out = 0;
    for (int g = 0; g < 4; ++g) {
        if (g == i) continue;
        for (int e = 0; e < 4; ++e) {
            if (e == j) continue;
            dst[out++] = in[4 * g + e];
        }
    }
}

double matrix4_determinant(const double* m) {
    double sub[9];
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) {
        matrix4_submat(m, sub, 0, k);
        const double term = m[k] * m3_det(sub);
        // The four terms alternate in sign (+, -, +, -), as a cofactor expansion along one group
        // requires.
        sum = (k % 2 == 0) ? sum + term : sum - term;
    }
    return sum;
}

double matrix3of4_determinant(const double* m) {
    const double a[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    return m3_det(a);
}

int matrix4_inverse(const double* src, double* dst) {
    const double det = matrix4_determinant(src);
    // Written as a negated >= so that a NaN determinant also returns -1.
    if (!(std::fabs(det) >= 5e-12)) return -1;
    // Built apart and copied at the end so that dst may alias src.
    double result[16];
    double sub[9];
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            matrix4_submat(src, sub, i, j);
            const double sign = ((i + j) % 2 == 0) ? 1.0 : -1.0;
            // Stored at i + 4 j, which transposes: the cofactor for group i, element j lands at
            // group j, element i, giving the adjugate divided by det.
            result[i + 4 * j] = sign * m3_det(sub) / det;
        }
    }
    for (int k = 0; k < 16; ++k) dst[k] = result[k];
    return 0;
}
