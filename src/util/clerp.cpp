/*
 * Wraps periodic values and blends them across the wrap point: clerp_do shifts the farther wrapped
 * end by one period so both ends sit close, e.g. p = 1, a = 0.9, b = 0.1, t = 0.5 moves B to 1.1,
 * blends to 1.0 and wraps to 0.
 */
#include "util/clerp.h"

#include <algorithm>
#include <cmath>

double clerp_fmod(double a, double p) {
    if (a > 0) return std::fmod(a, p);
    return p - std::fmod(-a, p);
}

double clerp_do(double a, double b, double t, double p) {
    double A = clerp_fmod(a, p);
    double B = clerp_fmod(b, p);
    if (std::fabs(A - B) > std::fabs((A + p) - B))
        A += p;
    else if (std::fabs(B - A) > std::fabs((B + p) - A))
        B += p;
    return clerp_fmod(t * B + A * (1 - t), p);
}

double clerp_dist(double a, double b, double p) {
    const double d = std::fabs(clerp_fmod(a, p) - clerp_fmod(b, p));
    return std::min(d, p - d);
}

double clerp_closest(double a, double b, double c, double t) {
    const double target = clerp_dist(a, c, 1) > clerp_dist(a, b, 1) ? b : c;
    return clerp_do(a, target, t, 1);
}
