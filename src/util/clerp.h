// Interpolation of periodic values (angles, fractions of a turn) the short way around the
// circle. Values wrap with the sign-keeping remainder: above 0 into [0, p), 0 and below into
// (0, p], so 0 and -p wrap to p while p wraps to 0. t is never clamped.
#pragma once

double clerp_fmod(double a, double p);
// The value a fraction t of the way from a to b, the short way round; exactly half a period
// apart goes directly from a to b.
double clerp_do(double a, double b, double t, double p);
// Distance from a to b measured around the circle of period p, in [0, p / 2].
double clerp_dist(double a, double b, double p);
// clerp_do from a by t (period 1) towards the nearer of b and c; a tie goes to c.
double clerp_closest(double a, double b, double c, double t);
