// Determinants, sub-matrices and the cofactor inverse on plain arrays of doubles: a 4x4 array
// is 16 doubles in four groups of four (the columns of an rmatrix), a 3x3 array 9 doubles.
// Results do not depend on whether the groups are read as rows or as columns.
#pragma once

double m3_det(const double* a);
// dst[3 g' + e'] = the elements of src left when group i and element j of every group are removed.
void matrix4_submat(const double* src, double* dst, int i, int j);
double matrix4_determinant(const double* m);
// Determinant of the upper-left 3x3 block of a 4x4 array.
double matrix3of4_determinant(const double* m);
// 0 and dst = the inverse of src; -1 and dst untouched when |determinant| < 5e-12.
// src and dst may be the same array.
int matrix4_inverse(const double* src, double* dst);
